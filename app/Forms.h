#pragma once
// The forms created once at start, in a fixed order, and kept until the main window goes (they
// are its children).
#include <QString>
#include <functional>

class QWidget;
class TMainWindow;

// Creates the forms in their order under the main window. created(name) runs after each one
// (start-up traces and tests). An exception from a form's creation goes to the caller.
void CreateForms(TMainWindow& main, const std::function<void(const QString&)>& created = {});
// Clears the globals (the forms themselves go with the main window).
void ReleaseForms();
