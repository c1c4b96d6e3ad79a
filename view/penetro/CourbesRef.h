#pragma once
// Filling and lookup of the reference-curve table CourbesRef (model/CourbeRef.h).
// The test view, the zone dialog, the new-test form and the report call these.
#include "model/CourbeRef.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace CurveTable {

// One user curve as the list form holds it: eleven texts in column order
// Nature, Etat, Couche, eL20, eL60, eLpr, zDL, eR20, eR60, eRpr, zDR.
using CurveRow = QStringList;
constexpr int ColumnCount = 11;

// A user row's key: its first three cells run together (a missing cell is empty).
QString UserRowKey(const CurveRow& row);

// Resource holding the built-in rows (header line first).
inline constexpr const char* BuiltinResource = ":/courbes/builtin.csv";

// "*" gives "", any other text comes back unchanged.
QString CourbeRefText(const QString& text);
// "*" gives -1.0, any other text is read with StrToFloatDot (throws plat::ConvertError).
double CourbeRefValue(const QString& text);

// The built-in lines, header included. Throws std::runtime_error if the resource is missing.
QStringList BuiltinLines();

// Sets NbCourbesRef to 0 and fills the entries from the lines (the first line is the header).
// Lines past the table's capacity are left out.
void LoadBuiltinCourbesRef(const QStringList& lines);
void LoadBuiltinCourbesRef();   // from the resource

// Appends the user curves after the filled entries. A value that is not a number reads as
// missing (-1.0); an empty value reads as 0. Returns how many rows did not fit in the table.
int LoadUserCourbesRef(const QList<CurveRow>& rows);

// Built-in rows then the user rows. Returns how many user rows did not fit.
int LoadCourbesRef(const QList<CurveRow>& userRows);

// Index of the entry for key, compared without regard to case: the first filled entry of that
// key, except that a built-in row without any value gives way to the first user curve of its
// key. -1 when no entry has the key.
int IndexOfCourbeRef(const QString& key);

// True for a built-in row whose eight values are all missing: the user may add a curve of its
// key, and the lookup then gives his curve.
bool IsEmptyBuiltinRow(int index);
// How many built-in rows have no value at all.
int EmptyBuiltinRowCount();

// For each user row, in order: the index of the built-in row without any value whose place it
// takes in the lookup once the table is built with these rows, or -1 (a class of its own, a
// row past the table's room, or a later curve of a key an earlier row already fills).
QList<int> BuiltinRowsFilled(const QList<CurveRow>& userRows);
// How many built-in rows have no value and no user curve of their key among userRows.
int UnfilledBuiltinRowCount(const QList<CurveRow>& userRows);

} // namespace CurveTable
