#pragma once

#include "core/frame_handler.h"
#include "core/merge_filter.h"
#include "core/program_state.h"

namespace tarvolin {

// How frames are read into the program state: the same choices for a load of logs and for a
// live session.
struct ReadOptions {
    // Whether frames are kept in the frame list (only the HEX export needs them).
    bool listFrames = true;
    // Whether samples and frames that the table and the list hold already are left out (for the
    // logs of several stations that heard the same passes).
    bool mergeDuplicates = false;
    // Every data frame with a known reception time (see FrameHandler::SetReceivedFrameSink).
    FrameHandler::ReceivedFrameSink receivedFrame;
    // Every frame listed, whether or not the list keeps it (see
    // FrameHandler::SetListedFrameSink).
    FrameHandler::ListedFrameSink listedFrame;
    // Every data frame read (see FrameHandler::SetDataFrameSink).
    FrameHandler::DataFrameSink dataFrame;
};

// The handler that reads frames into the state as the options ask; merge is the filter of the
// load or session when it merges duplicates, else null.
FrameHandler ReadingHandler(ProgramState& state, const ReadOptions& options, MergeFilter* merge);

} // namespace tarvolin
