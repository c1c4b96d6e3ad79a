#pragma once
// Date-times as job files hold them (days since 30/12/1899 as a double) and their French texts.
#include "platform/Numbers.h"

#include <QDateTime>
#include <QString>

namespace plat {

// Date-times are doubles counting days since 1899-12-30 (fraction = time of day).
using TDateTime = double;
TDateTime Now();
TDateTime Date();                                   // today, whole day
QDateTime oleToQDateTime(TDateTime value);          // local time
TDateTime qDateTimeToOle(const QDateTime& value);
TDateTime qDateToOle(const QDate& value);
// The user's French formats: "dd/MM/yyyy" and "hh:mm:ss".
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
// FormatDateTime with the format letters d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss, ...
QString FormatDateTime(const QString& format, TDateTime value);
bool TryStrToDate(const QString& text, TDateTime& value);

} // namespace plat
