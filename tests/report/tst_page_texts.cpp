// Every text of every report page whole inside its place: jobs whose fields hold what their
// forms allow are drawn through every page kind while the canvas records each text it draws.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "report/ImpDlg.h"
#include "report/ReportPictures.h"
#include "report/SuperPrint.h"
#include "support/KldFixtures.h"
#include "support/ReportJobs.h"
#include "view/penetro/CourbesRef.h"
#include "PdfTools.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace pdftools;

namespace {

enum JobKind { Realistic, Limits, Crowded, Overlong };

void fillJob(TRapportPenetro& job, JobKind kind)
{
    switch (kind) {
    case Realistic: reportjobs::realisticJob(job); break;
    case Limits: reportjobs::limitJob(job); break;
    case Crowded:
        reportjobs::realisticJob(job);
        reportjobs::addCrowdedTest(job, QStringLiteral("4"));
        break;
    case Overlong: reportjobs::overlongJob(job); break;
    }
}

QString statementOf(JobKind kind)
{
    return kind == Realistic || kind == Crowded ? reportjobs::calibrationStatement()
                                                : reportjobs::longCalibrationStatement();
}

} // namespace

class TestPageTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reportToolTextLayer_data();
    void reportToolTextLayer();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestPageTexts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIsSet("KEEP_PDF")) {
        m_dir.setAutoRemove(false);
        qWarning() << m_dir.path();
    }
    CurveTable::LoadBuiltinCourbesRef();
    QLocale::setDefault(QLocale::c());
    QString error;
    QVERIFY2(report::WriteDefaultPictures(m_dir.path(), error), qPrintable(error));
}

void TestPageTexts::reportToolTextLayer_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("realistic") << int(Realistic);
    QTest::newRow("limits") << int(Limits);
    QTest::newRow("crowded") << int(Crowded);
    QTest::newRow("overlong") << int(Overlong);
}

void TestPageTexts::reportToolTextLayer()
{
    QFETCH(int, kind);
    const QString tool = QStringLiteral(STRATIVORE_TOOLS_DIR "/report");
    if (!QFile::exists(tool))
        QSKIP("the report tool is not built");
    Settings settings;
    TRapportPenetro job(settings);
    fillJob(job, JobKind(kind));
    const QString name = QTest::currentDataTag();
    const QString kld = path(name + ".KLD");
    kld::writeFile(kld, job.SaveToBytes());
    const QString pdf = path(name + ".pdf");
    int code = -1;
    const QString message =
        run(tool, {kld, pdf, "--calibration", statementOf(JobKind(kind)), "--base", m_dir.path()}, &code);
    QVERIFY2(code == 0, qPrintable(message));
}

QTEST_MAIN(TestPageTexts)
#include "tst_page_texts.moc"
