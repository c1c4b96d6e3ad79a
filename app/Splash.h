#pragma once
// The splash shown while the forms are created, and the about box.
#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>

class QLabel;

// The wait ends once more than 1,500 ms have passed since the splash was created.
inline constexpr qint64 SplashMinimumMs = 1500;
inline bool splashMinimumReached(qint64 elapsedMs) { return elapsedMs > SplashMinimumMs; }
// "v8.00" + "." + "40": the version line of the splash and the about box.
QString VersionText(const QString& versionString, const QString& buildString);
QString VersionText();
// The product name both show.
QString ProductName();

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(bool modeDebug, QWidget* parent = nullptr);

    qint64 elapsed() const { return m_created.elapsed(); }
    bool clicked() const { return m_clicked; }
    // Shows and paints at once.
    void showNow();
    // Runs the window messages until the minimum time has passed or the splash was clicked.
    void waitMinimum();
    void Image1Click();

    QLabel* lblNom = nullptr;
    QLabel* lblVersion = nullptr;

signals:
    void wasClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QElapsedTimer m_created;
    bool m_clicked = false;
};

class TfrmAPropoDe : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAPropoDe(QWidget* parent = nullptr);

    QLabel* lblNom = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* LabelWeb = nullptr;
};
