// The tool without Qt (the Windows build): no live reception from a KISS peer and no forwarding,
// which need Qt Network and Qt Serial Port. Their options are refused before anything is read.
#include "app/live_run.h"
#include "app/tool_features.h"
#include "app/tool_forward.h"

#include <cstdio>

namespace tarvolin {

bool RefuseOptionNotInBuild(const DecodeOptions& options) {
    const char* option = !options.kissTcp.empty()      ? "--kiss-tcp"
                         : !options.kissSerial.empty() ? "--kiss-serial"
                         : !options.forwardUrl.empty() ? "--forward"
                                                       : nullptr;
    if (option == nullptr) {
        return false;
    }
    std::fprintf(stderr,
                 "tarvolin-decode: %s is not available in this build (it was made without live "
                 "reception and forwarding)\n",
                 option);
    return true;
}

int RunLive(const DecodeOptions& options, const ToolOutput& /*output*/, const char* /*usage*/,
            int /*argc*/, char** /*argv*/, LimitWatch* /*limits*/) {
    RefuseOptionNotInBuild(options);
    return 2;
}

bool ForwardReceivedFrames(const DecodeOptions& options,
                           const std::vector<ReceivedFrame>& /*frames*/,
                           const ToolOutput& /*output*/, int /*argc*/, char** /*argv*/) {
    RefuseOptionNotInBuild(options);
    return false;
}

} // namespace tarvolin
