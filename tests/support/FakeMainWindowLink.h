/*
 * Installs itself as the global MainWindowLink while it lives and records what a view sends it:
 * the last node text and image index, and the number of calls to each command. Tests set the debug
 * values beforehand, and Window() returns the fake's own QWidget.
 */
#pragma once
// A stand-in main window for the views' tests: installs itself as MainWindowLink while it lives
// and counts the calls a view makes.
#include "model/MainWindowLink.h"

#include <QString>
#include <QWidget>

namespace testsupport {

class FakeMainWindowLink : public IMainWindowLink {
public:
    // Saves the pointer it replaces, and the destructor puts it back, so nested fakes must end in
    // reverse order.
    FakeMainWindowLink() : m_previous(MainWindowLink) { MainWindowLink = this; }
    ~FakeMainWindowLink() override { MainWindowLink = m_previous; }
    // A copy would restore the same saved pointer a second time.
    FakeMainWindowLink(const FakeMainWindowLink&) = delete;
    FakeMainWindowLink& operator=(const FakeMainWindowLink&) = delete;

    bool ModeDebug() const override { return modeDebug; }
    int ParamDebug() const override { return paramDebug; }
    void SetCurrentNodeText(const QString& text) override { nodeText = text; }
    void SetCurrentNodeImage(int imageIndex) override { nodeImage = imageIndex; }
    void FillTestTree() override { ++fillTestTreeCalls; }
    void UpdateCommands() override { ++updateCommandsCalls; }
    void DockedShowCurrent() override { ++dockedShowCurrentCalls; }
    QWidget* Window() override { return &window; }

    bool modeDebug = false;
    int paramDebug = 0;
    QString nodeText;
    int nodeImage = -1;
    int fillTestTreeCalls = 0;
    int updateCommandsCalls = 0;
    int dockedShowCurrentCalls = 0;
    QWidget window;

private:
    // The link that was installed before this one; it is restored on destruction.
    IMainWindowLink* m_previous;
};

}
