#include "app/tool_features.h"

namespace tarvolin {

bool RefuseOptionNotInBuild(const DecodeOptions& /*options*/) {
    return false;
}

} // namespace tarvolin
