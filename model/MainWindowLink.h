#pragma once
// What the docked views, dialogs and device forms need of the main window. The main window
// lives in app/, above every other library, so the others reach it through this interface;
// tests of a view install a small fake.
#include <QString>

class QWidget;

// A view docked in the main window's display area: the cover page for the tree's root, the
// test view for a test node. The main window calls the shown view's hooks.
class IDockedView {
public:
    virtual ~IDockedView() = default;
    virtual void BeforeSave() = 0;        // before the job is saved: take the edits not yet stored
    virtual void BeforeLeaveTest() = 0;   // before the tree selection changes
    virtual void ShowCurrent() = 0;       // after the job or the current test changed
};

class IMainWindowLink {
public:
    virtual ~IMainWindowLink() = default;

    virtual bool ModeDebug() const = 0;
    virtual int ParamDebug() const = 0;
    // The node of the current test in the test tree: text and result image (196, 197 or 198).
    virtual void SetCurrentNodeText(const QString& text) = 0;
    virtual void SetCurrentNodeImage(int imageIndex) = 0;
    virtual void FillTestTree() = 0;
    virtual void UpdateCommands() = 0;
    virtual void DockedShowCurrent() = 0;
    virtual QWidget* Window() = 0;
};

// Set by the main window while it exists; null otherwise (views must then skip the calls).
extern IMainWindowLink* MainWindowLink;
