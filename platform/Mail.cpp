#include "platform/Mail.h"

#include "platform/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <sys/stat.h>

namespace plat {

namespace {
const char* const kFolderFormat = "yyyyMMdd-hhmmss-zzz";

QString mailRoot(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("mail"));
}
} // namespace

QStringList mailArguments(const MailMessage& message)
{
    Q_ASSERT(!message.subject.isEmpty() && !message.body.isEmpty());
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                     QStringLiteral("--body"), message.body};
    for (const QString& file : message.attachments)
        args << QStringLiteral("--attach") << file;
    return args;
}

MailComposer::MailComposer(QObject* parent) : QObject(parent) {}

MailComposer::~MailComposer()
{
    // The mail program goes on by itself; only our watch on xdg-email ends.
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->setParent(nullptr);
            QObject::connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
        }
    }
}

bool MailComposer::busy() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool MailComposer::send(const MailMessage& message)
{
    if (busy())
        return false;
    delete m_process;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setProgram(Program);
    m_process->setArguments(mailArguments(message));
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        emit finished(status == QProcess::NormalExit ? code : -1);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit finished(-1);
    });
    m_process->start();
    return true;
}

namespace {
// The mail folder itself, never a link to somewhere else: the program makes and removes
// entries in it.
bool isOwnFolder(const QByteArray& native)
{
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

QString newMailFolder(const QString& dataFolder)
{
    const QString root = mailRoot(dataFolder);
    if (!QDir().mkpath(root) || !isOwnFolder(QFile::encodeName(root)))
        return {};
    QDateTime now = QDateTime::currentDateTime();
    // Two sends in the same millisecond still get their own folders; a name already taken,
    // by anything, is never reused.
    for (int attempt = 0; attempt < 1000; ++attempt, now = now.addMSecs(1)) {
        const QString path = QDir(root).filePath(now.toString(QLatin1String(kFolderFormat)));
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path + QLatin1Char('/');
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void purgeMailFolders(const QString& dataFolder)
{
    const QString rootPath = mailRoot(dataFolder);
    if (!isOwnFolder(QFile::encodeName(rootPath)))
        return;
    const QDateTime limit = QDateTime::currentDateTime().addDays(-1);
    QDir root(rootPath);
    // Only folders of the names this program gives its send folders; a link of such a name is
    // unlinked, never followed. Anything else stays.
    const QStringList names = root.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QDateTime made = QDateTime::fromString(name, QLatin1String(kFolderFormat));
        if (!made.isValid() || made >= limit)
            continue;
        const QString path = root.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)))
            removeOwnEntry(path);
    }
}

} // namespace plat
