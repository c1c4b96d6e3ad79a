/*
 * Turns the data box's text dump into new tests of the open job. ImportText joins the lines back
 * with CR LF, SplitSections cuts them into one text per test, and ConvertCalibration converts the
 * settings' calibration once. parseSection then reads each section's seven keys in order and its
 * blow block into a TTestPenetro. Each test is appended and made current. A fault in any section
 * is rethrown as ExtractionError naming that section's number.
 */
#include "model/DataBoxImport.h"

#include "model/JobFile.h"
#include "model/TextNumbers.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Cp1252.h"
#include "platform/Locale.h"

#include <QDate>
#include <memory>

namespace databox {

// Callers pass indexOf + 1, so a text that was not found (-1) arrives as 0.
void CheckExtraction(int position, const QString& field)
{
    if (position == 0)
        throw ExtractionError(QStringLiteral("Erreur! Extraction sur %1").arg(field).toStdString());
}

// The bytes are decoded from Windows-1252, then plat::StringList does the line splitting.
QStringList SplitDumpLines(const QByteArray& bytes)
{
    plat::StringList lines;
    lines.setText(plat::fromCp1252(bytes));
    return lines.items();
}

// Each pass finds the next separator in the shrinking copy and drops everything up to its end. The
// section then runs to the next separator or, failing that, to the end marker. "head SEP a SEP b
// END" gives "a" and "b". When neither follows, nothing is appended and the loop ends, because no
// separator is left.
QStringList SplitSections(const QString& text)
{
    QStringList sections;
    QString t = text;
    for (qsizetype p = t.indexOf(Separator); p >= 0; p = t.indexOf(Separator)) {
        t.remove(0, p + Separator.size());
        qsizetype end = t.indexOf(Separator);
        if (end < 0)
            end = t.indexOf(EndMarker);
        if (end >= 0)
            sections.append(t.left(end));
    }
    return sections;
}

namespace {

// Tried in order: plat::TryStrToDate, then the user locale's short date, then ISO. The first valid
// QDate is stored as an OLE date.
bool toDate(const QString& text, plat::TDateTime& value)
{
    if (plat::TryStrToDate(text, value))
        return true;
    for (const QDate d : {plat::UserLocale().toDate(text.trimmed(), QLocale::ShortFormat),
                          QDate::fromString(text.trimmed(), Qt::ISODate)}) {
        if (d.isValid()) {
            value = plat::qDateToOle(d);
            return true;
        }
    }
    return false;
}

// The locale reading is tried first. A text it refuses is tried again with TryStrToFloatDot, where
// "," and "." both read as the decimal point.
bool toMass(const QString& text, float& value)
{
    // The user's decimal separator, without thousands groups: "64.000" is not 64000 kg.
    QLocale locale = plat::UserLocale();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(text, &ok);
    if (ok) {
        value = float(v);
        return true;
    }
    return TryStrToFloatDot(text, value);
}

// The text searched for in the dump, and the field named in the error when it is missing.
struct Key {
    const char* key;
    const char* field;
};
// The order matters: each key is searched only after the previous key's line. The value indices
// are 0 test number, 1 ram mass, 2 drop height, 3 pre-hole, 4 maximum depth, 5 minimum blows and 6
// maximum blows.
const Key Keys[7] = {
    {"reference: ", "Numéro de l'essai"},    {"poids: ", "Poids du mouton"},
    {"haut de chute: ", "Hauteur de chute"}, {"preforage: ", "Pré-trou"},
    {"prof maxi: ", "Profondeur maxi"},      {"coup mini: ", "Nombre de coup mini"},
    {"coup maxi: ", "Nombre de coup maxi"},
};

// One section as a test not yet in the job; throws on the first fault.
std::unique_ptr<TTestPenetro> parseSection(QString s, const Calibration& calibration,
                                           const Settings& settings)
{
    QString values[7];
    // Removing up to the end of the key leaves s starting at the value. The value is the rest of
    // its line, or "" when no CR LF follows.
    for (int k = 0; k < 7; ++k) {
        const QString key = QString::fromUtf8(Keys[k].key);
        const qsizetype p = s.indexOf(key);
        CheckExtraction(int(p + 1), QString::fromUtf8(Keys[k].field));
        s.remove(0, p + key.size());
        const qsizetype eol = s.indexOf(QStringLiteral("\r\n"));
        values[k] = eol < 0 ? QString() : s.left(eol);
    }
    // Searching for the whole marker requires the blow header to come directly after the "coup
    // maxi" value's line.
    const QString marker = values[6] + QStringLiteral("\r\n") + BlowHeader;
    const qsizetype m = s.indexOf(marker);
    CheckExtraction(int(m + 1), QStringLiteral("Liste des mesures"));
    s.remove(0, m + marker.size());

    auto test = std::make_unique<TTestPenetro>(settings);
    test->NumEssai = values[0];
    test->PoidsMouton = values[1];
    test->ProfPreTrou = values[3];
    test->ProfVisee = values[4];
    test->NbCoupsMini = values[5];
    test->NbCoupsMaxi = values[6];

    // What remains of the section holds only blow lines, because SplitSections cut it before the
    // next separator or end marker.
    plat::StringList block;
    block.setText(s);
    const QStringList& events = block.items();
    // One pass: a rod change adds a rod unless it is the block's last line; removing each one
    // from the middle of the list would make a long dump quadratic.
    QStringList& lines = test->Mesures.items();
    lines.clear();
    lines.reserve(events.size());
    qint64 sum = 0;
    // Rods start at 1. For the events "5", "changt de tige" and "7", this gives "5=1" and "7=2", 2
    // rods and a sum of 12.
    int rods = 1;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].contains(QStringLiteral("changt de tige"))) {
            if (i + 1 < events.size())
                ++rods;
            continue;
        }
        // Each non-rod line is one blow's penetration. It is added to the reached depth and gets
        // one drop-height entry, always values[2].
        const int blow = plat::StrToInt(events[i]);
        sum += blow;
        // The number as parsed: " 12" or "$0C" as received would not read back as a penetration.
        lines.append(plat::IntToStr(blow) + u'=' + plat::IntToStr(rods));
        test->HauteursChute.add(values[2]);
    }
    // Measures and drop heights are lists of one line per blow, which a job file counts on 16 bits.
    if (lines.size() > MaxItemsFichier)
        throw ExtractionError(QStringLiteral("L'essai %1 compte %2 coups ; un rapport ne peut pas en contenir plus de "
                                             "%3 par essai.")
                                  .arg(test->NumEssai, plat::IntToStr(lines.size()), plat::IntToStr(MaxItemsFichier))
                                  .toStdString());
    // The number of blows is the number of measure lines, and the reached depth is the sum of the
    // penetrations.
    test->NbrCoups = plat::IntToStr(lines.size());
    test->NbrTiges = plat::IntToStr(rods);
    test->ProfAtteinte = plat::IntToStr(sum);
    // A sum of 12 with a pre-hole of "0,5" gives "12.5".
    test->ProfGraphique =
        FloatToStrDot(StrToFloatDot(test->ProfAtteinte) + StrToFloatDot(test->ProfPreTrou));
    test->ProfAuto = true;

    // Every test of one import carries the same calibration and the import time as both its test
    // date and its acquisition date.
    test->EtalonReference = calibration.reference;
    test->EtalonDate = calibration.date;
    test->EtalonMasse = calibration.mass;
    test->EtalonHauteur = calibration.height;
    test->DateEssai = test->DateAcquisition = plat::Now();
    return test;
}

} // namespace

// The date is converted only when EtalonOrboValide, otherwise it stays 0. The mass is always
// required.
Calibration ConvertCalibration(const Settings& s)
{
    Calibration c;
    c.reference = s.EtalonOrboNumSerie;
    if (s.EtalonOrboValide && !toDate(s.EtalonOrboDate, c.date))
        throw plat::ConvertError(
            QStringLiteral("'%1' n'est pas une date correcte").arg(s.EtalonOrboDate).toStdString());
    if (!toMass(s.EtalonOrboPoidsMouton, c.mass))
        throw plat::ConvertError(plat::FloatConvertMessage(s.EtalonOrboPoidsMouton).toStdString());
    c.height = plat::StrToInt(s.EtalonOrboHauteurChute);
    return c;
}

} // namespace databox

// The lines are rejoined with CR LF because every marker that SplitSections and parseSection
// search for is written with CR LF. Returns the number of tests added.
int TRapportPenetro::ImportText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const QStringList sections = databox::SplitSections(text);
    // A dump with no complete section adds nothing and throws nothing.
    if (sections.isEmpty())
        return 0;
    // Said now, before a test is added, not at the save the job could no longer make.
    if (!RoomForTests(sections.size()))
        throw std::length_error((QStringLiteral("Importation impossible : avec ")
                                 + (sections.size() == 1 ? QStringLiteral("l'essai")
                                                         : QStringLiteral("les %1 essais").arg(sections.size()))
                                 + QStringLiteral(" des données, le rapport compterait %1 essais.\r\n")
                                       .arg(qsizetype(NbTests()) + sections.size())
                                 + TestsLimitText())
                                    .toStdString());
    // Converted before the loop, so a bad calibration setting throws before any test is added.
    const databox::Calibration calibration = databox::ConvertCalibration(*m_settings);

    int added = 0;
    // Tests from sections before a failing one have already been appended and remain in the job.
    for (qsizetype n = 0; n < sections.size(); ++n) {
        std::unique_ptr<TTestPenetro> test;
        try {
            test = databox::parseSection(sections[n], calibration, *m_settings);
        } catch (const std::exception& e) {
            throw databox::ExtractionError(
                // One arg() for both: the message quotes the dump, which may hold "%2".
                QStringLiteral("%1\r\n(section n° %2 des données)")
                    .arg(QString::fromUtf8(e.what()), plat::IntToStr(n + 1))
                    .toStdString());
        }
        ListeTests.Append(std::move(test));
        // The current index follows each addition, so the test added last is current when the loop
        // ends.
        IndexCourant = ListeTests.Count();
        TestCourant = ListeTests.GetTest(IndexCourant);
        // A job holding imported tests must not close without the save question.
        Modifie = true;
        ++added;
    }
    return added;
}
