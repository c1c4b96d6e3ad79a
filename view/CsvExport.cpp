/*
 * Builds the bytes of the test view's two CSV exports and writes them to disk. Each line has its
 * dots turned into commas, gets a CR LF ending and is encoded to Windows-1252. WriteExport saves
 * the whole buffer at once and reports a failure in an error box.
 */
#include "view/CsvExport.h"

#include "model/TextNumbers.h"
#include "platform/Cp1252.h"
#include "platform/ui/Dialogs.h"
#include "platform/Files.h"

namespace csvexport {

QString ProposedName(const QString& jobFile, const QString& part, const QString& numEssai)
{
    // Keeps the part after the last "/" or "\". Without any separator, lastIndexOf gives -1 and
    // the whole name is kept.
    QString name = jobFile.mid(qMax(jobFile.lastIndexOf(u'/'), jobFile.lastIndexOf(u'\\')) + 1);
    // "chantier.job" becomes "chantier". A name shorter than 4 characters becomes empty.
    name.chop(qMin<qsizetype>(4, name.size()));
    name += part + numEssai + QStringLiteral(".csv");
    for (QChar& c : name)
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    return name;
}

namespace {
QByteArray line(QString text)
{
    // Every dot becomes a comma, including one inside a text that is not a number.
    text.replace(u'.', u',');
    return plat::toCp1252(text + QStringLiteral("\r\n"));
}
} // namespace

QByteArray MeasuresCsv(const QVector<QStringList>& rows)
{
    QByteArray out = plat::toCp1252(u"Tige;Profondeur(m);Xc(mm);Ec(mm)\r\n");
    for (const QStringList& row : rows)
        out += line(row.mid(0, 4).join(u';'));
    return out;
}

QByteArray ResistanceCsv(const QVector<plat::chart::ChartPoint>& points)
{
    QByteArray out = plat::toCp1252(u"Profondeur (m);Résistance (MPa)\r\n");
    for (const auto& p : points)
        if (!p.isNull)
            out += line(FormatFloatDot(QStringLiteral("0.00"), p.y) + u';'
                        + FormatFloatDot(QStringLiteral("0.000"), p.x));
    return out;
}

bool WriteExport(const QString& path, const QByteArray& bytes)
{
    if (plat::saveWholeFile(path, bytes))
        return true;
    plat::MessageDlg(QStringLiteral("Impossible de créer le fichier %1").arg(path), plat::MsgType::Error,
                     plat::mbOK);
    return false;
}

} // namespace csvexport
