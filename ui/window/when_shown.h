#pragma once

#include <functional>

class QWidget;

namespace tarvolin {

// Runs action once window is on the screen and has been painted. A window that was just shown
// may reach the screen only later (the display server maps it when it gets round to it), and
// long work started before then keeps it blank.
void RunWhenShown(QWidget* window, std::function<void()> action);

} // namespace tarvolin
