/*
 * Keeps one running instance per user. A QLockFile, taken without waiting, decides which start is
 * first, and a QLocalServer on a socket next to it lets later starts ask the first to come to the
 * front. The calls run in order: tryLock, then sendRaise for a second instance or listen for the
 * first.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray RaiseCommand = QByteArrayLiteral("raise\n");
}

SingleInstance::SingleInstance(const QString& baseName, QObject* parent) : QObject(parent), m_base(baseName)
{
    m_dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_dir.isEmpty()) m_dir = QDir::tempPath();
    QDir().mkpath(m_dir);
    if (!m_dir.endsWith(QLatin1Char('/'))) m_dir += QLatin1Char('/');
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes the lock stale, never its age.
    m_lock->setStaleLockTime(0);
    // Only the same user can connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(4);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lock->isLocked()) m_lock->unlock();
}

bool SingleInstance::tryLock()
{
    // A zero timeout answers at once instead of waiting for the other instance to exit.
    return m_lock->tryLock(0);
}

bool SingleInstance::sendRaise(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // If no server answers within the timeout, for example before the first instance has called
    // listen, the result is false.
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(RaiseCommand);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    // A socket left by an instance that died would refuse the listen.
    QLocalServer::removeServer(socketPath());
    return m_server.listen(socketPath());
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only the one fixed command is understood; anything else is dropped. It may come in
        // more than one piece.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray seen = socket->peek(RaiseCommand.size());
            // For example, "rai" so far is a prefix of "raise\n", so the handler waits for the
            // next readyRead. "xyz", or a full six bytes, fall through to the read.
            if (seen.size() < RaiseCommand.size() && RaiseCommand.startsWith(seen)) return;
            const QByteArray got = socket->read(RaiseCommand.size());
            if (got == RaiseCommand) emit raiseRequested();
            socket->disconnectFromServer();
        });
    }
}
