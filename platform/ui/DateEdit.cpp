/*
 * Sets a date edit's locale and display format from ProgramLocale's long date format, whatever the
 * system's language.
 */
#include "platform/ui/DateEdit.h"

#include "platform/Locale.h"

#include <QDateEdit>

namespace plat {

void SetLongDateFormat(QDateEdit& edit)
{
    const QLocale french = ProgramLocale();
    edit.setLocale(french);
    edit.setDisplayFormat(french.dateFormat(QLocale::LongFormat));
}

} // namespace plat
