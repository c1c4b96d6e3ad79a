#pragma once
// The acquisition form: the view of an AcquisitionSession. It shows the device, the counters,
// the log and the live penetrogram, asks the session's questions in boxes and hands the clicks
// to the session, which runs the acquisition. Also the debug replay's file choice and chart.
#include "devices/AcquisitionSession.h"
#include "devices/ui/BufferGauge.h"
#include "model/RapportPenetro.h"
#include "platform/chart/Chart.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QVector>

class Lamp;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TDeviceLinks;

namespace plat::chart {
class ChartWidget;
}

class TAcquisitionForm : public QDialog, private AcquisitionOperator {
    Q_OBJECT
public:
    // The history of the last three blows belongs to the caller and outlives every acquisition.
    explicit TAcquisitionForm(BlowHistory& history, QWidget* parent = nullptr);

    // Set by the acquisition command before showing the form.
    double ProfVisee = 0.0;            // m
    bool ArretAuto = false;
    double ProfMaxGraphique = 5.0;     // m

    // The acquisition ended normally: a test is to be made of it.
    bool Termine() const { return m_session.Termine(); }
    // Decoding is running.
    bool EnCours() const { return m_session.EnCours(); }
    AcqState state() const { return m_session.state(); }
    // The run: its blows and raw records make the new test.
    AcquisitionSession& session() { return m_session; }
    const AcquisitionSession& session() const { return m_session; }

    // The main window's links (see AcquisitionSession::setDeviceLinks).
    void setDeviceLinks(TDeviceLinks* links) { m_session.setDeviceLinks(links); }
    // The silence that ends a rod (2 s; tests shorten it).
    void setSilenceInterval(int ms) { m_session.setSilenceInterval(ms); }

    // Lines written to MemoMesures since the show, blows and line errors ("Nombre de coups"
    // counts them); the memo itself keeps only the last MemoMaxLines.
    int memoLineCount() const { return m_session.logLineCount(); }
    // Far more blows than a test has: the log stays bounded whatever a line sends meanwhile.
    static constexpr int MemoMaxLines = 10000;

    // Handlers.
    void BtnDemarreTestClick();
    void BtnArretMoteurClick();
    void BtnQuitterClick();
    void BtnDemo2Click();
    static QColor LMDPgBufferCommGetColor(int index) { return BufferGauge::barColor(index); }

    // Controls.
    QPushButton* BtnDemarreTest = nullptr;
    QPushButton* BtnArretMoteur = nullptr;
    QPushButton* BtnQuitter = nullptr;
    QPushButton* BtnDemo = nullptr;
    QLabel* LMDLabNumSerie = nullptr;
    QLabel* LMDLabDateEtalon = nullptr;
    QLabel* LMDLabSeuilDetect = nullptr;
    QLabel* LabArretAuto = nullptr;
    QLabel* LabProfAtteinte = nullptr;
    QLabel* LabNbImpuls = nullptr;
    QLabel* LabNbCoups = nullptr;
    QLabel* LabProfCoup = nullptr;
    BufferGauge* LMDPgBufferComm = nullptr;
    Lamp* LMDLight1 = nullptr;    // lime when on
    QPlainTextEdit* MemoMesures = nullptr;
    plat::chart::ChartWidget* Graphique = nullptr;
    plat::chart::ChartWidget* ChartDelais = nullptr;
    QWidget* PanelDelais = nullptr;

    // The chart models as last drawn.
    const plat::chart::ChartModel& penetrogram() const { return m_penetro; }
    const plat::chart::ChartModel& delays() const { return m_delays; }

public slots:
    void done(int result) override;
    // The close box and "Abandonner": the session may ask first what becomes of the blows.
    void reject() override;
    void setVisible(bool visible) override;

protected:
    // Escape would close the dialog and drop the test: only "Abandonner" and the close box end it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // AcquisitionOperator: the session's questions as boxes.
    Answer ask(Prompt prompt, const QString& text) override;
    void beep() override;

    QWidget* buildDeviceGroup();
    QWidget* buildCounters();
    QWidget* buildMemo();
    void buildCharts();
    void connectSession();

    void FormShow();
    void showArretAuto();
    void clearCounters();
    void onStateChanged(AcqState state);
    void onBlow(const DecodedBlow& blow);
    void onCounter(int counter);
    void showCounter(int counter);
    void redrawPenetrogram();
    // The delay chart gets the session's new points a few times a second, or now when forced.
    void flushDelays(bool force);
    // Into the delay chart through the merging below.
    void addDelay(const plat::chart::ChartPoint& p);
    void clearDelays();
    void arrangePanels();

    AcquisitionSession m_session;
    bool m_memoFontSet = false;
    QSplitter* m_split = nullptr;
    plat::chart::ChartModel m_penetro;
    plat::chart::ChartModel m_delays;
    // The delay chart gets a point per impulse and is redrawn a few times a second: past this
    // many points, neighbours merge two by two (the higher rise kept), so a long debug rod costs
    // no more to copy and draw than a short one.
    static constexpr int MaxDelayPoints = 80000;
    int m_delayStride = 1;       // impulses merged into one drawn point
    int m_delayInBucket = 0;
    plat::chart::ChartPoint m_delayBucket;
    QElapsedTimer m_delaysDrawn;
};

// The main window's debug command "Extraction des impulsions": writes each stored record of the
// test, inflated, beside the job file. Problems are shown in one error box.
void MenuExtractImpulsClick(const QString& jobFileName, const TTestPenetro& test);
