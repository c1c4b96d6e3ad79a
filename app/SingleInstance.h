#pragma once
// One instance per user: a lock file and a local socket in the user's runtime folder. A second
// start asks the first to come to the front and ends.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Files "<baseName>.lock" and "<baseName>.sock" in the runtime folder.
    explicit SingleInstance(const QString& baseName = QStringLiteral("strativore"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True for the first instance (the lock is taken, a stale one reclaimed).
    bool tryLock();
    // Second instance: asks the first to raise its window; false when it cannot be reached.
    bool sendRaise(int timeoutMs = 2000);
    // First instance: answers later instances; false when the socket cannot be listened on.
    bool listen();

    QString lockPath() const { return m_dir + m_base + QStringLiteral(".lock"); }
    QString socketPath() const { return m_dir + m_base + QStringLiteral(".sock"); }

signals:
    void raiseRequested();

private:
    void onConnection();

    QString m_dir;
    QString m_base;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
