/*
 * Copy and Pos count characters from 1; the Trim functions strip characters with a code of 32 or
 * less from either end.
 */
#include "platform/Strings.h"

#include <algorithm>

namespace plat {

QString Copy(const QString& s, int index, int count)
{
    if (index < 1)
        index = 1;
    const qsizetype len = s.size();
    // An index below 1 reads as 1, and the count is cut to what remains: Copy("abcdef", 3, 10)
    // gives "cdef".
    if (index > len || count < 1)
        return QString();
    const qsizetype available = len - index + 1;
    return s.mid(index - 1, std::min<qsizetype>(count, available));
}

int Pos(const QString& sub, const QString& s)
{
    if (sub.isEmpty())
        return 0;
    // indexOf's -1 for an absent sub becomes 0, and a match at the start becomes 1.
    return int(s.indexOf(sub)) + 1;
}

QString Trim(const QString& s)
{
    return TrimRight(TrimLeft(s));
}

QString TrimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].unicode() <= u' ')
        ++i;
    return s.mid(i);
}

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= u' ')
        --n;
    return s.left(n);
}

} // namespace plat
