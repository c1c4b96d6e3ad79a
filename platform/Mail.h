#pragma once
// Hands a message to the user's mail program with xdg-email (an argument list, never a shell).
// The call does not wait: xdg-email may last as long as the mail program's session.
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace plat {

struct MailMessage {
    QString subject;         // never empty (xdg-email refuses an empty one)
    QString body;            // lines ended by "\n"; xdg-email makes them CR LF
    QStringList attachments; // full paths, in this order
};

// xdg-email's arguments for a message.
QStringList mailArguments(const MailMessage& message);

class MailComposer : public QObject {
    Q_OBJECT
public:
    explicit MailComposer(QObject* parent = nullptr);
    ~MailComposer() override;

    // The program run; "xdg-email" from the search path by default.
    QString Program = QStringLiteral("xdg-email");

    // Starts the hand-over; false when one is still running.
    bool send(const MailMessage& message);
    bool busy() const;

signals:
    // The mail program's exit code (0: handed over; 3: no mail program; 4: it failed), or
    // -1 when xdg-email could not be started or crashed.
    void finished(int exitCode);

private:
    QProcess* m_process = nullptr;
};

// Folders of the temporary PDFs sent by e-mail: <data folder>/mail/<yyyyMMdd-hhmmss-zzz>/.
// The mail program may read an attachment long after the hand-over, so each send keeps its own
// folder, removed a day later. "" when it cannot be made, or when mail/ is not a folder of its
// own (a link to one elsewhere).
QString newMailFolder(const QString& dataFolder);
// Removes the send folders older than a day (named as above; other entries stay), each with
// the files directly in it (removeOwnEntry): an entry of such a name that is a link is
// unlinked, never followed. Nothing is done when mail/ itself is not a folder.
void purgeMailFolders(const QString& dataFolder);

} // namespace plat
