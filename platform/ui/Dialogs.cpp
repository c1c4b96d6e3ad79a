/*
 * Routes message boxes and file dialogs through one DialogProvider: either one installed by
 * setDialogProvider or a function-local WidgetDialogs that shows real Qt dialogs. MessageDlg
 * normalises line breaks before handing text on, so every provider sees only "\n". WidgetDialogs
 * lays buttons out in kButtonOrder and maps each one to its ModalResult through buttonResult. It
 * picks the default and escape buttons from those present. File dialogs are Qt's own widget
 * dialogs with French labels, a proxy that rewrites sizes, types and dates in the program locale,
 * and an event filter that widens the columns once the dialog shows.
 */
#include "platform/ui/Dialogs.h"

#include "platform/Locale.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

namespace plat {

namespace {
// Buttons in the order they are laid out.
constexpr MsgButton kButtonOrder[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore,
                                      mbAll, mbNoToAll, mbYesToAll};

// Custom, and any value outside the enum, falls through to the application's display name.
QString defaultCaption(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QStringLiteral("Avertissement");
    case MsgType::Error: return QStringLiteral("Erreur");
    case MsgType::Information: return QStringLiteral("Information");
    case MsgType::Confirmation: return QStringLiteral("Confirmation");
    case MsgType::Custom: break;
    }
    return QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon iconFor(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QMessageBox::Warning;
    case MsgType::Error: return QMessageBox::Critical;
    case MsgType::Information: return QMessageBox::Information;
    case MsgType::Confirmation: return QMessageBox::Question;
    case MsgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

// Roles decide where the box places each button and which ones accept or reject; Retry and Ignore
// fall to the default ActionRole.
QMessageBox::ButtonRole roleFor(MsgButton b)
{
    switch (b) {
    case mbYes: case mbYesToAll: case mbAll: return QMessageBox::YesRole;
    case mbNo: case mbNoToAll: return QMessageBox::NoRole;
    case mbOK: return QMessageBox::AcceptRole;
    case mbCancel: case mbAbort: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

// The top modal widget comes first, so a box opened from inside another modal dialog stacks above
// it; with no active window the result is null and the box has no parent.
QWidget* parentWindow()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

// The columns of Qt's file list.
namespace FileColumns {
enum { Name, Size, Type, Modified };
}

// Qt's file list writes sizes and dates in the system's language and calls a folder "Folder"
// whatever its translations say; the program speaks French on any system.
class FrenchFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Only the display text of the Size, Type and Modified columns is rewritten; other roles,
        // the Name column, and a source that is not a QFileSystemModel pass through unchanged.
        if (role != Qt::DisplayRole || !files || index.column() < FileColumns::Size)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale french = ProgramLocale();
        switch (index.column()) {
        case FileColumns::Size:
            // Folders get an empty size cell, and files get their size formatted by the program
            // locale.
            return files->isDir(source) ? QString() : french.formattedDataSize(files->size(source));
        case FileColumns::Type:
            // Root entries keep the source's type text, other folders become "Dossier", and files
            // fall through to the source.
            if (files->isDir(source) && !files->fileInfo(source).isRoot())
                return QStringLiteral("Dossier");
            break;
        case FileColumns::Modified:
            return french.toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Widens the detail list's columns to their French headers and values (Qt sizes them for
// English, "10/29/81 02:02PM", which cuts "Dernière modification"), then the dialog so that the
// last column shows whole. Runs when the dialog shows, its layout done.
class FitFileColumns final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dlg = qobject_cast<QFileDialog*>(watched))
                fit(*dlg);
        // The event is never consumed, so the dialog's own Show handling still runs.
        return false;
    }

private:
    static void fit(QFileDialog& dlg)
    {
        auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view)
            return;
        QHeaderView* header = view->header();
        const QFontMetrics fm(view->font());
        const QLocale french = ProgramLocale();
        // Sample texts indexed by column number; Name and Type stay empty, so for them only the
        // size hint and padding count.
        const QString widest[] = {
            QString(), french.formattedDataSize(Q_INT64_C(999) * 1024 * 1024 * 1024), QString(),
            french.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat)};
        const int padding = 2 * fm.horizontalAdvance(u'0');
        int total = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            // Example: a hint of 80 px and a sample 110 px wide plus 16 px of padding grow the
            // section to 126; a section already wider is never shrunk.
            if (c >= FileColumns::Size && c <= FileColumns::Modified) {
                const int wanted = std::max(header->sectionSizeHint(c),
                                            fm.horizontalAdvance(widest[c]) + padding);
                if (header->sectionSize(c) < wanted)
                    header->resizeSection(c, wanted);
            }
            total += header->sectionSize(c);
        }
        // Example: 620 px of visible sections in a 560 px viewport widens the dialog by 60 px.
        const int missing = total - view->viewport()->width();
        if (missing > 0)
            dlg.resize(dlg.width() + missing, dlg.height());
    }
};

// The widget implementation.
class WidgetDialogs final : public DialogProvider {
public:
    int messageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption,
                   const ButtonTexts& texts) override
    {
        // A request with no buttons gets a lone OK, so the box always has a button to close it.
        if (buttons == 0)
            buttons = mbOK;
        QMessageBox box(parentWindow());
        box.setIcon(iconFor(type));
        box.setWindowTitle(caption.isEmpty() ? defaultCaption(type) : caption);
        box.setText(text);
        box.setTextFormat(Qt::PlainText);
        // Pairs each added button with its result; the default and escape choices and the
        // translation of the click all read this list.
        std::vector<std::pair<QAbstractButton*, int>> map;
        for (MsgButton b : kButtonOrder) {
            if (!(buttons & b))
                continue;
            const auto own = texts.find(b);
            // A text of its own replaces only the label; the role and the result stay those of the
            // standard button.
            QPushButton* pb = box.addButton(own != texts.end() ? own->second : buttonText(b), roleFor(b));
            map.emplace_back(pb, buttonResult(b));
        }
        // Default button: OK, else Yes; cancel button: Cancel, else No, else OK.
        auto find = [&](MsgButton b) -> QAbstractButton* {
            for (auto& [w, r] : map)
                if (r == buttonResult(b))
                    return w;
            return nullptr;
        };
        QAbstractButton* def = find(mbOK);
        if (!def)
            def = find(mbYes);
        if (auto* pb = qobject_cast<QPushButton*>(def))
            box.setDefaultButton(pb);
        QAbstractButton* esc = find(mbCancel);
        if (!esc)
            esc = find(mbNo);
        if (!esc)
            esc = find(mbOK);
        // When Cancel, No and OK are all absent, no escape button is set.
        if (esc)
            box.setEscapeButton(esc);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (auto& [w, r] : map)
            if (w == clicked)
                return r;
        // A clicked button that matches no entry, such as a null one, gives mrCancel.
        return mrCancel;
    }

    FileDialogResult fileDialog(const FileDialogRequest& request) override
    {
        QFileDialog dlg(parentWindow(), request.title, request.folder);
        // The proxy model, the label texts and the column filter act only on Qt's widget dialog,
        // not on a native one.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setLocale(ProgramLocale());
        dlg.setProxyModel(new FrenchFileColumns(&dlg));
        // Both the proxy and the filter are parented to dlg, so they are destroyed with it.
        dlg.installEventFilter(new FitFileColumns(&dlg));
        if (!request.filter.isEmpty())
            dlg.setNameFilters(request.filter.split(QStringLiteral(";;")));
        if (!request.defaultExt.isEmpty())
            dlg.setDefaultSuffix(request.defaultExt);
        dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Regarder dans :"));
        dlg.setLabelText(QFileDialog::FileName, QStringLiteral("Nom du fichier :"));
        dlg.setLabelText(QFileDialog::FileType, QStringLiteral("Type :"));
        dlg.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
        switch (request.kind) {
        case FileDialogRequest::Open:
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            dlg.setFileMode(QFileDialog::ExistingFile);
            dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Ouvrir"));
            break;
        case FileDialogRequest::OpenMany:
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            dlg.setFileMode(QFileDialog::ExistingFiles);
            dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Ouvrir"));
            break;
        case FileDialogRequest::Save:
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setFileMode(QFileDialog::AnyFile);
            // DontConfirmOverwrite is the inverse of overwritePrompt.
            dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
            dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Enregistrer"));
            break;
        case FileDialogRequest::Folder:
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            dlg.setFileMode(QFileDialog::Directory);
            dlg.setOption(QFileDialog::ShowDirsOnly, true);
            dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Choisir"));
            break;
        }
        if (!request.fileName.isEmpty())
            dlg.selectFile(request.fileName);
        FileDialogResult result;
        if (dlg.exec() == QDialog::Accepted) {
            result.files = dlg.selectedFiles();
            // An accepted dialog with no selected file still reports accepted as false.
            result.accepted = !result.files.isEmpty();
        }
        return result;
    }

};

// Built on first use and kept until the program exits.
WidgetDialogs& widgetDialogs()
{
    static WidgetDialogs instance;
    return instance;
}

DialogProvider* g_provider = nullptr;
} // namespace

QString buttonText(MsgButton button)
{
    switch (button) {
    case mbYes: return QStringLiteral("&Oui");
    case mbNo: return QStringLiteral("&Non");
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("Annuler");
    case mbAbort: return QStringLiteral("&Abandonner");
    case mbRetry: return QStringLiteral("&Réessayer");
    case mbIgnore: return QStringLiteral("&Ignorer");
    case mbAll: return QStringLiteral("&Tous");
    case mbNoToAll: return QStringLiteral("N&on à tout");
    case mbYesToAll: return QStringLiteral("Oui à &tout");
    }
    // Any value that is not a single listed button, such as a combination of bits, gets an empty
    // text.
    return QString();
}

int buttonResult(MsgButton button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    }
    // A combination or an unknown bit gives mrNone.
    return mrNone;
}

// Example: mbYesNoCancel gives mrYes (6), mbOKCancel gives mrOk, and an empty mask also gives
// mrOk.
int firstButtonResult(MsgButtons buttons)
{
    for (MsgButton b : kButtonOrder)
        if (buttons & b)
            return buttonResult(b);
    return mrOk;
}

void setDialogProvider(DialogProvider* provider) { g_provider = provider; }

// With no provider installed, the widget one is used; the installed pointer is not owned.
DialogProvider& dialogProvider() { return g_provider ? *g_provider : widgetDialogs(); }

// Each "\r\n" or "\n\r" pair counts as one break, taken from the left: "a\r\n\rb" gives "a\n\nb",
// and "a\n\r\nb" also gives "a\n\nb".
QString normaliseLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            out += u'\n';
        } else if (c == u'\n') {
            if (i + 1 < n && text[i + 1] == u'\r')
                ++i;
            out += u'\n';
        } else {
            out += c;
        }
    }
    return out;
}

int MessageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption,
               const ButtonTexts& texts)
{
    return dialogProvider().messageDlg(normaliseLineBreaks(text), type, buttons, caption, texts);
}

void ShowMessage(const QString& text)
{
    // Custom gives no icon, so the caption is passed explicitly.
    MessageDlg(text, MsgType::Custom, mbOK, QGuiApplication::applicationDisplayName());
}

FileDialogResult FileDialog(const FileDialogRequest& request)
{
    return dialogProvider().fileDialog(request);
}

} // namespace plat
