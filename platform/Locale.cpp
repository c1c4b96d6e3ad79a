/*
 * Holds the program's fixed French locale and the user's locale, which is the system's unless
 * SetUserLocale stood another in.
 */
#include "platform/Locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <utility>

namespace plat {

namespace {
std::optional<QLocale>& userOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}
} // namespace

void LoadQtFrenchTexts(QCoreApplication& app)
{
    QLocale::setDefault(ProgramLocale());
    // A translator named qtbase_fr already on the application means the texts were loaded, so a
    // second call adds none.
    if (app.findChild<QTranslator*>(QStringLiteral("qtbase_fr"), Qt::FindDirectChildrenOnly))
        return;
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QStringLiteral("qtbase_fr"));
    // A translator whose file could not be loaded is deleted, not installed.
    if (translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QLocale ProgramLocale()
{
    return QLocale(QLocale::French, QLocale::France);
}

QLocale UserLocale()
{
    return userOverride().value_or(QLocale::system());
}

std::optional<QLocale> SetUserLocale(const std::optional<QLocale>& locale)
{
    return std::exchange(userOverride(), locale);
}

} // namespace plat
