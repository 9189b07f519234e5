/*
 * Takes XDG_STATE_HOME only when it starts with '/'. Otherwise it uses HOME, or "." when HOME is
 * unset, followed by "/.local/state".
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace tarvolin {

std::string UserStateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return state;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/state";
}

} // namespace tarvolin
