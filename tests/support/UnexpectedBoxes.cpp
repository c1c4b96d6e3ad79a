#include "support/UnexpectedBoxes.h"

#include "platform/ui/ErrorBox.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace testsupport {

namespace {
QString titled(const QString& caption) { return caption.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(caption); }

// qFatal rather than a test failure: the box may come from a slot inside a nested event loop,
// where the test function cannot be left. QtTest logs the message under the running test.
class FailingDialogs final : public plat::DialogProvider {
public:
    int messageDlg(const QString& text, plat::MsgType, plat::MsgButtons, const QString& caption,
                   const plat::ButtonTexts&) override
    {
        qFatal("A box no test answers came up%s: %s", qUtf8Printable(titled(caption)), qUtf8Printable(text));
    }
    plat::FileDialogResult fileDialog(const plat::FileDialogRequest& request) override
    {
        qFatal("A file dialog no test answers came up: %s", qUtf8Printable(request.title));
    }
};

// Guarded handlers report in the error box, as in the program, so a test sees what a user would.
void installUnexpectedBoxes()
{
    plat::setDialogProvider(&unexpectedBoxes());
    plat::installErrorBox();
}
} // namespace

plat::DialogProvider& unexpectedBoxes()
{
    static FailingDialogs instance;
    return instance;
}

// Runs when the test program makes its application object, before any test.
Q_COREAPP_STARTUP_FUNCTION(installUnexpectedBoxes)

} // namespace testsupport
