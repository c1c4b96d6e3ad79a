#pragma once
// Two locales. The program speaks French whatever the system's language: Qt's own texts and the
// numbers and dates in Qt's dialogs. The user's regional settings stay the system's: numbers
// written "with the user's separator" follow them, and some of those go into job files and
// exports, whose bytes must not change with the language the program speaks.
#include <QLocale>
#include <optional>

class QCoreApplication;

namespace plat {

// Qt's own texts (file dialog columns and buttons, edit menus) from its French translations,
// and ProgramLocale() as QLocale's default for the numbers and dates of its widgets. Once per
// application object; without the translation files Qt's texts stay English.
void LoadQtFrenchTexts(QCoreApplication& app);

// French (France): QLocale's default once the program has started, and the file dialogs'.
QLocale ProgramLocale();

// The user's regional settings: the system's locale (LC_ALL, LC_NUMERIC, LANG), never the
// program's default.
QLocale UserLocale();
// Stands in another user's settings (tests); nullopt gives the system's back. Returns the
// settings stood in before.
std::optional<QLocale> SetUserLocale(const std::optional<QLocale>& locale);

} // namespace plat
