#pragma once

#include "app/decode_options.h"
#include "app/tool_report.h"
#include "core/frame_buffer.h"
#include "core/limit_watch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tarvolin {

// The tool's archive commands: with logs, adds them to the archive of --archive and prints what
// was added; without, reads the range of --from and --to as a table and writes the files asked
// for, named after the archive, in the current folder. Returns the exit status.
int RunArchive(const DecodeOptions& options, const ToolOutput& output, const char* usage,
               LimitWatch* limits);

// A live session's frames, added to the archive of --archive as they arrive.
class LiveArchive {
  public:
    virtual ~LiveArchive() = default;
    // A data frame as the session's reader hands it on.
    virtual void Add(std::span<const std::uint8_t> content, const FrameBuffer& buffer,
                     std::optional<std::int64_t> receivedMs) = 0;
    // Adds what waits and closes the archive; prints what was added (standard error) and why the
    // archive could not take every frame. False then.
    virtual bool Finish() = 0;
};

// The archive of --archive for a live session whose frames are named source, opened and written
// on a thread of its own (the session never waits for it; what goes wrong is said at once); null
// with bad usage (said on standard error, usageError set, exit status 2).
std::unique_ptr<LiveArchive> OpenLiveArchive(const DecodeOptions& options,
                                             const std::string& source, const char* usage,
                                             bool& usageError);

} // namespace tarvolin
