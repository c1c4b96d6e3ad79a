#pragma once
// Trimming and 1-based substring routines on the rules the file formats count with.
#include <QString>

namespace plat {

// Trim, TrimLeft, TrimRight: remove the characters <= space (not Unicode white space).
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// 1-based Copy and Pos. Copy with a count below 1 or an index past the end gives "".
QString Copy(const QString& s, int index, int count);
int Pos(const QString& sub, const QString& s);   // 0 when absent

} // namespace plat
