#include "app/tool_handoff.h"

namespace tarvolin {

std::optional<int> HandOverToFullTool(const DecodeOptions& /*options*/, char** /*argv*/) {
    return std::nullopt;
}

} // namespace tarvolin
