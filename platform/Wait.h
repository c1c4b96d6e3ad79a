#pragma once
// Waiting on a device while window messages keep running.
#include <functional>

namespace plat {
// Processes events until ms have passed (precise timer, no busy spin) or until stop() returns
// true when given. Keyboard and mouse input is held back until the wait ends, then delivered.
// Returns true when stop() ended the wait.
bool waitProcessingEvents(int ms, const std::function<bool()>& stop = {});
// Application.ProcessMessages.
void processMessages();
}
