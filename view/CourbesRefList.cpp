/*
 * Holds the user's curve rows as lists of texts and checks them before they enter the list.
 * CheckFields validates the entry form's texts and corrects their decimal commas. UserCurveList
 * then adds, rewrites or removes rows by index. Every row it stores passes through padded, so each
 * holds exactly ColumnCount texts. AddCurve and UpdateCurve return a French refusal message, or an
 * empty string when the change was made.
 */
#include "view/CourbesRefList.h"

#include "model/TextNumbers.h"
#include "platform/Cp1252.h"

namespace CurveTable {

namespace {

const char* const ValueNames[8] = {"eL20", "eL60", "eLpr", "zDL", "eR20", "eR60", "eRpr", "zDR"};

CurveRow padded(const CurveRow& texts)
{
    // Extra texts are cut and missing ones are filled with empty strings: a row of 9 texts gets
    // two empty values at the end.
    CurveRow row = texts.mid(0, ColumnCount);
    while (row.size() < ColumnCount)
        row.append(QString());
    return row;
}

// The key is stored later inside ";"-separated zone lines and in 8-bit files.
QString keyFieldFault(const QString& text, const QString& name)
{
    if (text.contains(u';'))
        return QStringLiteral("Le champs \"%1\" ne peut pas contenir le caractère \";\" !").arg(name);
    // A character that Windows-1252 cannot hold does not come back unchanged from the round trip,
    // so it is refused.
    if (plat::fromCp1252(plat::toCp1252(text)) != text)
        return QStringLiteral("Le champs \"%1\" contient un caractère non autorisé !").arg(name);
    return QString();
}

} // namespace

QString ValueName(int value)
{
    return QString::fromLatin1(ValueNames[value]);
}

QString CheckFields(CurveRow& texts, bool newKey)
{
    // Padding first lets the indexes 0 to 10 below be read without a range check.
    texts = padded(texts);
    if (texts.at(0).isEmpty())
        return QStringLiteral("Le champs \"Nature\" ne peut pas être vide !");
    if (texts.at(2).isEmpty())
        return QStringLiteral("Le champs \"Couche\" ne peut pas être vide !");
    const char* const keyNames[3] = {"Nature", "Etat", "Couche"};
    for (int k = 0; newKey && k < 3; ++k) {
        const QString fault = keyFieldFault(texts.at(k), QString::fromLatin1(keyNames[k]));
        if (!fault.isEmpty())
            return fault;
    }
    for (int v = 0; v < 8; ++v) {
        QString& text = texts[3 + v];
        // Only the first comma is changed, and the change stays in texts even when a later check
        // fails.
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0)
            text[comma] = u'.';
        bool valid = true;
        try {
            // A value that throws while parsing and a negative value both fail. The message names
            // the value in column order.
            valid = StrToFloatDot(text) >= 0;
        } catch (const std::exception&) {
            valid = false;
        }
        if (!valid)
            return QStringLiteral("La valeur de %1 est invalide !").arg(ValueName(v));
    }
    return QString();
}

QString UserCurveList::Key(const CurveRow& texts)
{
    return UserRowKey(texts);
}

QString UserCurveList::AddCurve(const CurveRow& texts)
{
    const QString key = Key(texts);
    const int index = IndexOfCourbeRef(key);
    // A key that matches a built-in row without values is accepted, so the new curve can fill that
    // class.
    if (index >= 0 && !IsEmptyBuiltinRow(index))
        return QStringLiteral("La classe GTR %1 existe déjà !").arg(key);
    // Past this the table would overflow its 501 entries.
    if (count() >= CourbesRefUserCapacity)
        return QStringLiteral("Le nombre maximal de courbes (%1) est atteint !")
            .arg(CourbesRefUserCapacity);
    m_rows.append(padded(texts));
    return QString();
}

QString UserCurveList::UpdateCurve(int row, const CurveRow& texts)
{
    const QString key = Key(texts);
    // Refused when the index is out of range or the row at that index now has another key.
    if (row < 0 || row >= count() || Key(m_rows.at(row)) != key)
        return QStringLiteral("La classe GTR %1 n'existe pas !").arg(key);
    m_rows[row] = padded(texts);
    return QString();
}

void UserCurveList::DeleteCurve(int row)
{
    // An out-of-range index is ignored without any message.
    if (row >= 0 && row < count())
        m_rows.removeAt(row);
}

} // namespace CurveTable
