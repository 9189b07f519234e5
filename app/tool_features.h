#pragma once

#include "app/decode_options.h"

namespace tarvolin {

// When this build of the tool cannot carry out an option of a live session or of forwarding (it
// was made without Qt), says so on standard error and returns true.
bool RefuseOptionNotInBuild(const DecodeOptions& options);

} // namespace tarvolin
