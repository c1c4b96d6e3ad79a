#pragma once
// A dialog provider for tests: answers boxes and file dialogs from queues and records them.
#include "platform/ui/Dialogs.h"

#include <functional>
#include <vector>

namespace plat {

// A provider for tests: answers from a queue, records every box shown.
class ScriptedDialogs : public DialogProvider {
public:
    struct Shown {
        QString text;
        MsgType type;
        MsgButtons buttons;
        QString caption;
        ButtonTexts texts;
    };
    ScriptedDialogs();                       // installs itself
    ~ScriptedDialogs() override;             // restores the previous provider

    void answer(int modalResult) { m_answers.push_back(modalResult); }
    void answerFile(FileDialogResult r) { m_files.push_back(std::move(r)); }
    // The next file dialog is accepted with this one file.
    void answerFile(const QString& path) { answerFile(FileDialogResult{true, QStringList{path}}); }
    // Called for each message box before the queue is consulted; may return mrNone to fall through.
    std::function<int(const Shown&)> onMessage;

    const std::vector<Shown>& shown() const { return m_shown; }
    // The texts of the boxes shown, in order.
    QStringList shownTexts() const;
    const std::vector<FileDialogRequest>& fileRequests() const { return m_fileRequests; }
    void clear() { m_shown.clear(); m_fileRequests.clear(); }

    int messageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption,
                   const ButtonTexts& texts) override;
    FileDialogResult fileDialog(const FileDialogRequest& request) override;

private:
    DialogProvider* m_previous = nullptr;
    std::vector<int> m_answers;              // consumed from the front; when empty: first button
    std::vector<FileDialogResult> m_files;   // when empty: cancelled
    std::vector<Shown> m_shown;
    std::vector<FileDialogRequest> m_fileRequests;
};

} // namespace plat
