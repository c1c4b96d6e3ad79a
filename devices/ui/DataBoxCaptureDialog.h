#pragma once
// "Capture des données Orbo": listens on every serial port from COM1 to COM20 at once and
// collects the text dump the data box sends when the user starts its transmission. The box
// takes no command; it only talks, at 9,600 baud 8N1.
#include "platform/SerialLink.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TDeviceLinks;
class TRapportPenetro;

// The activity indicator: a row of small red bars filling up and down while bytes arrive. Each
// time it fills up, the side it fills from changes, so the lit bars run back and forth.
class TActivityBars : public QWidget {
    Q_OBJECT
public:
    explicit TActivityBars(QWidget* parent = nullptr);
    static constexpr int Bars = 18;
    int Min() const { return 0; }
    int Max() const { return Bars; }
    int Value() const { return m_value; }
    void SetValue(int value);
    bool FromRight() const { return m_fromRight; }
    void SetFromRight(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value = 0;
    bool m_fromRight = false;
};

// A serial port the capture tries: its number (for COMn) and its device path.
struct TOrboPort {
    int number = 0;
    QString path;
};

class TTranfertOrboDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int PortCount = 20;
    static constexpr int BaudRate = 9600;
    // What one capture keeps at most: far above any dump a box holds. A port that babbles
    // beyond it is no dump; the capture stops and says so.
    static constexpr qsizetype MaxTextSize = 4 * 1024 * 1024;
    // The memo shows the last lines, each cut to a width, and takes new lines a few times a
    // second, so that a garbage line of megabytes or millions of short ones never stall the
    // window; the captured text keeps every byte.
    static constexpr int MemoMaxLines = 10000;
    static constexpr int MemoLineChars = 200;
    static constexpr int MemoRefreshMs = 100;

    explicit TTranfertOrboDlg(QWidget* parent = nullptr);
    ~TTranfertOrboDlg() override;   // closes the ports it opened

    // COM1..COM20 through the [Ports] section of the settings file (iniPath), each device once,
    // leaving out the excluded ones (the program's own open links, which would refuse anyway).
    static QList<TOrboPort> DefaultPorts(const QString& iniPath, const QStringList& excluded);
    // The device paths of the links the program holds open.
    static QStringList OpenLinkPaths(const TDeviceLinks& links);

    // The ports tried by the next capture; DefaultPorts(IniPath or CheminConfigIni,
    // ExcludedPaths) when not set.
    std::function<QList<TOrboPort>()> PortProvider;
    QString IniPath;
    QStringList ExcludedPaths;

    // Opens the ports, shows the dialog modally and returns what came: empty when cancelled,
    // when nothing came, or when no port opened (after the error box).
    QByteArray CaptureText();
    // The first steps of CaptureText, for a dialog shown without blocking: empties the captured
    // text and opens the ports; returns how many opened.
    int OpenPorts();
    // FormClose: closes and releases every port of the capture.
    void ClosePorts();
    void FormShow();
    void CommRxChar(plat::SerialLink* port, int count);
    void LMDBtnOKClick();
    void LMDBtnAnnulerClick();

    const QByteArray& Text() const { return m_text; }
    // The capture no longer listens: the end line of the dump came, or MaxTextSize was passed.
    bool Stopped() const { return m_stopped; }
    int OpenPortCount() const { return int(m_ports.size()); }
    // The numbers of the ports the capture holds open.
    QList<int> OpenedPorts() const;

    QLabel* Label2 = nullptr;
    TActivityBars* LMDProgress = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* LMDBtnOK = nullptr;
    QPushButton* LMDBtnAnnuler = nullptr;

protected:
    // Any close other than OK (Annuler, the close box, Escape) drops the captured text.
    void done(int result) override;

private:
    void step();
    // The memo's text for the bytes [from, to) of the captured text, line feeds left out.
    QString memoLine(qsizetype from, qsizetype to) const;
    // Stops listening: later bytes are not read and the ports close once the handler is done.
    void stopListening();
    // Shows the lines not yet in the memo.
    void showPendingLines();

    std::vector<std::unique_ptr<plat::SerialLink>> m_ports;
    // The one buffer of the capture; the current line is its tail from m_lineStart.
    QByteArray m_text;
    qsizetype m_lineStart = 0;
    QStringList m_pending;    // the last lines not in the memo yet, for its next refresh
    QTimer* m_memoTimer = nullptr;
    bool m_up = true;
    bool m_ended = false;     // the end text has arrived
    bool m_endCR = false;     // the end line's CR has arrived
    bool m_stopped = false;
};


// The two data-box commands up to the main window's refresh. Both split the dump into lines and
// import it; refresh (tree, cover page, root shown) runs whenever the import ran, also when a
// section failed, so the tests imported before it show; the error then goes on to the caller.
// They return the number of tests added.
int ImportDump(TRapportPenetro& job, const QByteArray& dump, const std::function<void()>& refresh);
// "Lecture Orbo...": a live capture.
int CaptureAndImport(TTranfertOrboDlg& dialog, TRapportPenetro& job, const std::function<void()>& refresh);
// "Insérer d'un fichier...": a dump saved as a file, chosen in "Ouvrir un fichier source".
int InsertFromSourceFile(TRapportPenetro& job, const std::function<void()>& refresh);

