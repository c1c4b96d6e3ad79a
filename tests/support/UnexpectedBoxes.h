#pragma once
// Every test program starts with a dialog provider that ends the program at once, naming the
// box, when a box or file dialog comes up that no test answers: under the offscreen
// platform a real one would wait for a click until the ctest timeout. Tests answer boxes with
// ScriptedDialogs; a test that means to show real widget boxes says so with a RealBoxes.
#include "platform/ui/Dialogs.h"

namespace testsupport {

// The provider every test program starts with.
plat::DialogProvider& unexpectedBoxes();

// While it lives, boxes are the program's own widgets.
class RealBoxes {
public:
    RealBoxes() : m_previous(&plat::dialogProvider()) { plat::setDialogProvider(nullptr); }
    ~RealBoxes() { plat::setDialogProvider(m_previous); }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

private:
    plat::DialogProvider* m_previous;
};

} // namespace testsupport
