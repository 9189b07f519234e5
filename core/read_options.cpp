/*
 * Builds a frame handler that reads frames into the given program state as the read options
 * choose.
 */
#include "core/read_options.h"

namespace tarvolin {

FrameHandler ReadingHandler(ProgramState& state, const ReadOptions& options, MergeFilter* merge) {
    // With listFrames off, no frame list is passed, so listed frames are not kept.
    FrameHandler handler(state.frameBuffer, options.listFrames ? &state.frameLines : nullptr,
                         state.records, merge);
    handler.SetReceivedFrameSink(options.receivedFrame);
    handler.SetDataFrameSink(options.dataFrame);
    handler.SetListedFrameSink(options.listedFrame);
    return handler;
}

} // namespace tarvolin
