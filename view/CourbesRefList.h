#pragma once
// The user's curves as the list form holds them, and the entry form's checks, without widgets.
#include "view/penetro/CourbesRef.h"

#include <QList>
#include <QString>

namespace CurveTable {

// Names of the eight values, in column order, as the messages show them.
QString ValueName(int value);

// The entry form's check of the eleven texts. Replaces the first "," of each value by "."
// in texts (the form writes them back). Returns the message of the first failure, "" when
// the texts pass. The characters of the key are checked only for a new key: an existing
// row's key cannot change, and its values stay editable whatever file it came from.
QString CheckFields(CurveRow& texts, bool newKey = true);

class UserCurveList {
public:
    const QList<CurveRow>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    void setRows(const QList<CurveRow>& rows) { m_rows = rows; }

    static QString Key(const CurveRow& texts);

    // Appends a row, unless the table already holds its key (a built-in row without any value
    // does not count) or the table is full.
    // Returns the refusal message, "" when the row was added.
    QString AddCurve(const CurveRow& texts);
    // Rewrites the row that was opened for editing; refused when that row no longer has the key.
    QString UpdateCurve(int row, const CurveRow& texts);
    void DeleteCurve(int row);

private:
    QList<CurveRow> m_rows;
};

} // namespace CurveTable
