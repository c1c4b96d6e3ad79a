#include "platform/SystemError.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace plat {

namespace {
// Made once and kept for the run (the texts it gives are read at once).
locale_t frenchMessages()
{
    static const locale_t french = [] {
        for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"}) {
            if (const locale_t l = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, name, locale_t(nullptr)))
                return l;
        }
        return locale_t(nullptr);
    }();
    return french;
}
} // namespace

QString SystemErrorText(int errnum)
{
    if (errnum == 0)
        return {};
    if (const locale_t french = frenchMessages()) {
        // The text is in the locale's character set; the names tried are UTF-8 but for the last.
        const char* text = ::strerror_l(errnum, french);
        if (text && *text) {
            const QString s = QString::fromUtf8(text);
            return s.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(text) : s;
        }
    }
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(errnum, buffer, sizeof buffer));
}

} // namespace plat
