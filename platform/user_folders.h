#pragma once

#include <string>

namespace tarvolin {

// The folder where a program keeps its state for the user, in UTF-8 with "/" or the system's
// separators: $XDG_STATE_HOME when it is an absolute path, else ~/.local/state on Linux;
// %LOCALAPPDATA% on Windows.
std::string UserStateFolder();

} // namespace tarvolin
