/*
 * Takes over as the dialog provider while it lives and hands control back on destruction. Each
 * message box is recorded, then answered by onMessage, else by the next queued answer, else by its
 * first button's result. Each file dialog is recorded and answered from its own queue, or
 * cancelled when that queue is empty.
 */
#include "support/ScriptedDialogs.h"

namespace plat {

ScriptedDialogs::ScriptedDialogs()
    : m_previous(&dialogProvider())
{
    setDialogProvider(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The previous provider is put back only if this one is still installed, so a provider set
    // later by the test stays in place.
    if (&dialogProvider() == this)
        setDialogProvider(m_previous);
}

int ScriptedDialogs::messageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption,
                                const ButtonTexts& texts)
{
    m_shown.push_back({text, type, buttons, caption, texts});
    if (onMessage) {
        const int r = onMessage(m_shown.back());
        if (r != mrNone)
            return r;
    }
    if (!m_answers.empty()) {
        const int r = m_answers.front();
        m_answers.erase(m_answers.begin());
        return r;
    }
    return firstButtonResult(buttons);
}

FileDialogResult ScriptedDialogs::fileDialog(const FileDialogRequest& request)
{
    m_fileRequests.push_back(request);
    if (m_files.empty())
        return {};
    FileDialogResult r = std::move(m_files.front());
    m_files.erase(m_files.begin());
    return r;
}

QStringList ScriptedDialogs::shownTexts() const
{
    QStringList texts;
    for (const Shown& s : m_shown)
        texts << s.text;
    return texts;
}

} // namespace plat
