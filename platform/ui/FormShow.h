#pragma once
// A form fills its fields each time the program shows it. One event filter does that for every
// form, instead of a showEvent override in each.
#include <functional>

class QWidget;

namespace plat {
// Runs formShow inside guarded() each time the program shows w (show(), exec(), open()), before
// w's own showEvent; not when the window system shows it again after a minimise, so a form
// brought back keeps what the user typed. The filter belongs to w and goes with it.
void runOnShow(QWidget* w, std::function<void()> formShow);
}
