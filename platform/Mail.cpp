#include "platform/Mail.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>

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

QString newMailFolder(const QString& dataFolder)
{
    const QString root = mailRoot(dataFolder);
    QDateTime now = QDateTime::currentDateTime();
    // Two sends in the same millisecond still get their own folders.
    for (;;) {
        const QString path = QDir(root).filePath(now.toString(QLatin1String(kFolderFormat)));
        if (!QFileInfo::exists(path)) {
            if (!QDir().mkpath(path))
                return {};
            return path + QLatin1Char('/');
        }
        now = now.addMSecs(1);
    }
}

void purgeMailFolders(const QString& dataFolder)
{
    const QDateTime limit = QDateTime::currentDateTime().addDays(-1);
    QDir root(mailRoot(dataFolder));
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDateTime made = QDateTime::fromString(name, QLatin1String(kFolderFormat));
        if (made.isValid() && made < limit)
            QDir(root.filePath(name)).removeRecursively();
    }
}

} // namespace plat
