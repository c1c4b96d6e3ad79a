#pragma once
// Every modal box and file dialog goes through here, so tests can answer them.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace plat {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

enum MsgButton : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9,
};
using MsgButtons = unsigned;
constexpr MsgButtons mbYesNo = mbYes | mbNo;
constexpr MsgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr MsgButtons mbOKCancel = mbOK | mbCancel;

// Modal results; the numbers are those the callers compare with.
enum ModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

// Texts of their own for buttons of a box whose answers are not plain yes or no ("Terminer le
// test"...); each button keeps the answer, the place and the role of the standard one it stands for.
using ButtonTexts = std::map<MsgButton, QString>;

struct FileDialogRequest {
    enum Kind { Open, OpenMany, Save, Folder } kind = Open;
    QString title;
    QString folder;        // initial folder
    QString fileName;      // initial file name
    QString filter;        // Qt filter string, e.g. "Rapports (*.KLD *.kld)"
    QString defaultExt;    // without the dot
    bool overwritePrompt = false;   // Save: ask before replacing (overwrite prompt)
};

struct FileDialogResult {
    bool accepted = false;
    QStringList files;     // one entry unless OpenMany; the folder for Folder
    QString file() const { return files.isEmpty() ? QString() : files.first(); }
};

// The implementation shown to the user; tests install a scripted one.
class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // Text lines are already normalised to "\n".
    virtual int messageDlg(const QString& text, MsgType type, MsgButtons buttons,
                           const QString& caption, const ButtonTexts& texts) = 0;
    virtual FileDialogResult fileDialog(const FileDialogRequest& request) = 0;
};

// Installs a provider (ownership stays with the caller); nullptr restores the widget one.
void setDialogProvider(DialogProvider* provider);
DialogProvider& dialogProvider();

// Normalises "\r\n", "\n\r" and "\r" to "\n".
QString normaliseLineBreaks(const QString& text);

// MessageDlg: a modal box with a text, an icon and buttons; returns a ModalResult.
int MessageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption = {},
               const ButtonTexts& texts = {});
// The French text of a button ("&Oui", "&Non", "OK", "Annuler", ...) and the ModalResult it gives.
QString buttonText(MsgButton button);
int buttonResult(MsgButton button);
// The answer a box gives when its first button (in the order they are laid out) is pressed.
int firstButtonResult(MsgButtons buttons);

// ShowMessage: information text with one OK button.
void ShowMessage(const QString& text);
FileDialogResult FileDialog(const FileDialogRequest& request);

} // namespace plat
