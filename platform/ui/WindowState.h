#pragma once
// Window placement shared by the main window and the full-screen forms.
class QWidget;

namespace plat {

// Maximised state, with the screen's free area as geometry first: without a window manager the
// state alone leaves the window at its first size.
void Maximise(QWidget& window);

} // namespace plat
