#pragma once
// The acquisition form: drives the penetrometer over the measures link while a test is driven,
// feeds the impulse stream to its AcquisitionSession (state and decoder) and shows it, handles
// rod changes and the motor stop, and keeps the raw bytes of every rod. Also the debug replay
// of ".bin" series.
#include "devices/AcquisitionSession.h"
#include "devices/ImpulseDecoder.h"
#include "devices/RawRecords.h"
#include "model/RapportPenetro.h"
#include "platform/StringList.h"
#include "platform/chart/Chart.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QVector>

class Lamp;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QGroupBox;
class QSplitter;

namespace plat {
class SerialLink;
namespace chart {
class ChartWidget;
}
}

// The device constants the form needs, copied from the main window's configuration block.
struct AcquisitionDevice {
    QString NumSerie;
    double DateEtalon = 0.0;
    int NbImpuls = 0;
    int Facteur = 0;
    int Seuil = 0;
};

// A gauge of 22 bars; each bar's colour comes from barColor().
class BufferGauge : public QWidget {
    Q_OBJECT
public:
    static constexpr int Bars = 22;
    explicit BufferGauge(QWidget* parent = nullptr);
    void setMaximum(int max);
    void setValue(int value);
    int maximum() const { return m_max; }
    int value() const { return m_value; }
    // Bars lit for the current value.
    int litBars() const;
    static QColor barColor(int index);
    QSize sizeHint() const override { return {22 * 8, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_max = 100;
    int m_value = 0;
};

class TDeviceLinks;

class TAcquisitionForm : public QDialog, private ImpulseDecoder::Events {
    Q_OBJECT
public:
    // The history of the last three blows belongs to the caller and outlives every acquisition.
    TAcquisitionForm(BlowHistory& history, QWidget* parent = nullptr);
    ~TAcquisitionForm() override;

    // Set by the acquisition command before showing the form.
    double ProfVisee = 0.0;            // m
    bool ArretAuto = false;
    double ProfMaxGraphique = 5.0;     // m
    // Results.
    plat::StringList ListeMesures;
    TListeImpulsions ListeImpulsions;
    // The acquisition ended normally: a test is to be made of it.
    bool Termine() const { return m_session.state() == AcqState::Stopped; }
    // Decoding is running.
    bool EnCours() const { return m_session.decoding(); }
    AcqState state() const { return m_session.state(); }
    const AcquisitionSession& session() const { return m_session; }

    // The main window's links: the measures link, its waits, the configuration block copy and
    // the debug flag (read at every show), and the line errors for the log.
    void setDeviceLinks(TDeviceLinks* links);
    void setMeasuresLink(plat::SerialLink* link);
    plat::SerialLink* measuresLink() const { return m_link; }
    void setDevice(const AcquisitionDevice& device) { m_device = device; }
    void setDebugMode(bool on) { m_debugMode = on; }
    bool debugMode() const { return m_debugMode; }
    // The silence that ends a rod (2 s; tests shorten it).
    void setSilenceInterval(int ms);

    // Decodes one stream byte.
    void ProcessImpulse(std::uint8_t b);
    void ResetAcquisition();
    void EndOfRod();

    // Handlers.
    void BtnDemarreTestClick();
    void BtnArretMoteurClick();
    void BtnQuitterClick();
    void BtnDemo2Click();
    void TimerDelaiTimer();
    void TimerProgessBufferTimer();
    static QColor LMDPgBufferCommGetColor(int index) { return BufferGauge::barColor(index); }

    // The measures link's receive handler: feeds the decoder while the form is shown and
    // decoding; otherwise leaves the bytes in the link.
    void VaCommParamsRxChar();

    const ImpulseDecoder& decoder() const { return m_decoder; }
    // Lines written to MemoMesures since the show, blows and line errors ("Nombre de coups"
    // counts them); the memo itself keeps only the last MemoMaxLines.
    int memoLineCount() const { return m_memoLines; }
    // Far more blows than a test has: the log stays bounded whatever a line sends meanwhile.
    static constexpr int MemoMaxLines = 10000;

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
    QTimer* TimerDelai = nullptr;
    QTimer* TimerProgessBuffer = nullptr;

    // The chart models as last drawn.
    const plat::chart::ChartModel& penetrogram() const { return m_penetro; }
    const plat::chart::ChartModel& delays() const { return m_delays; }

public slots:
    void done(int result) override;
    // The close box and "Abandonner": with blows measured and the test not ended, the operator
    // ends the test with them, drops them, or goes back to the acquisition.
    void reject() override;
    void setVisible(bool visible) override;

protected:
    // Escape would close the dialog and drop the test: only "Abandonner" and the close box end it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // ImpulseDecoder::Events
    void stopSilenceTimer() override;
    void startSilenceTimer() override;
    void delayPoint(int position, int rise) override;
    void counterTick(int counter) override;
    void lampOn() override;
    void blowRecorded(const DecodedBlow& blow) override;
    void motorStop() override;
    void afterBlow() override;
    void endOfRod() override;

    void setState(AcqEvent event);
    // The measures link went away.
    void onLinkLost();
    // Ends the rod as on silence and keeps what was acquired; the state is LinkLost.
    void endOnLostLink();
    void FormShow();
    // Constants and options for a run; false (with a message) when N is unusable.
    bool prepareDecoder();
    void FormClose();
    // The test ends with the rods acquired: the rod's record, the rest command, the form closed.
    void finishTest();
    enum class CloseAnswer { Finish, Discard, Back, Settled };
    // The close question; Settled when something else ended or closed the form meanwhile.
    CloseAnswer askBeforeClosing();
    QString closeQuestion() const;
    // Back from the close question: the rod end, the stream and a lost link go on as before.
    void resumeAfterQuestion();
    void sendCommand(std::uint8_t command);
    void appendMemoLine(const QString& line);
    void storeRecord();
    // Hands the rod's new raw bytes to the record's compressor; all of them, or only once a
    // few kilobytes are waiting.
    void feedRecord(bool all);
    // The raw buffer was emptied: the record starts again.
    void restartRecord();
    void refreshGauge();
    void flushDelays(bool force);
    // Into the delay chart through the merging below.
    void addDelay(const plat::chart::ChartPoint& p);
    void clearDelays();
    void redrawPenetrogram();
    void showCounter();
    void arrangePanels();
    bool waitAck(int ms);

    AcquisitionSession m_session;
    ImpulseDecoder& m_decoder;   // the session's
    TDeviceLinks* m_links = nullptr;
    plat::SerialLink* m_link = nullptr;
    AcquisitionDevice m_device;
    bool m_debugMode = false;
    bool m_memoFontSet = false;
    bool m_storeImpulsions = true;
    int m_silenceMs = 2000;
    int m_receiving = 0;        // depth of the receive loop (events run inside the decoder)
    int m_memoLines = 0;
    rawrecords::StreamCompressor m_record;

    QSplitter* m_split = nullptr;
    plat::chart::ChartModel m_penetro;
    plat::chart::ChartModel m_delays;
    QVector<plat::chart::ChartPoint> m_pendingDelays;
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
