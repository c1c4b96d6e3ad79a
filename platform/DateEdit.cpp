/*
 * Gives a QDateEdit the French locale and that locale's long date display format.
 */
#include "platform/DateEdit.h"

#include <QDateEdit>
#include <QLocale>

namespace plat {

void SetLongDateFormat(QDateEdit& edit)
{
    const QLocale french(QLocale::French, QLocale::France);
    edit.setLocale(french);
    edit.setDisplayFormat(french.dateFormat(QLocale::LongFormat));
}

} // namespace plat
