#pragma once

#include "core/live_decoder.h"
#include "core/program_state.h"
#include "live/kiss_link.h"
#include "live/link_target.h"
#include "live/recording_file.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvolin {

struct LiveSessionOptions {
    LinkTarget target;
    bool reconnect = true; // false: the session ends when the first connection ends
    RetryDelays retryDelays;
    // The log the frames are recorded in; empty: not recorded. logPath names the session for
    // the exports (the recording, or a name in the current folder).
    std::string recordingPath;
    std::string logPath;
    ReadOptions decode;
    // How the recording's pieces reach the file; empty: as usual (see RecordingWrite).
    RecordingWrite recordingWrite;
};

// One live session: a KISS link whose bytes are decoded into the program state as they arrive
// and recorded. Starting empties the record table, as opening logs does; the frame list goes on.
class LiveSession : public QObject {
  public:
    LiveSession(ProgramState& state, LiveSessionOptions options, QObject* parent = nullptr);
    ~LiveSession() override;
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // arrived follows every arrival of bytes (the frames they completed recorded and decoded by
    // then); status every change of the link; ended the end of the session (the link ended for
    // good, or the recording failed: then error says why, and the recording holds every frame
    // decoded, whole).
    void SetSinks(std::function<void()> arrived, KissLink::StatusSink status,
                  std::function<void(const std::string& error)> ended);

    bool Start(std::string& error);
    // What opening the recording did that the user should know: a symbolic link followed, the
    // unfinished end of a recording cut short cut off.
    const std::vector<std::string>& RecordingNotes() const { return recording_.Notes(); }
    // Ends the link and closes the recording whole; a frame still in flight is dropped.
    // Empty, or why the recording may be incomplete.
    std::string Stop();
    bool Running() const { return running_; }

    const LiveDecoder& Decoder() const { return *decoder_; }
    const LinkStatus& Status() const { return link_.Status(); }
    const LinkTarget& Target() const { return options_.target; }
    const std::string& RecordingPath() const { return options_.recordingPath; }
    std::uint64_t BytesReceived() const { return bytesReceived_; }
    // When the last frame arrived, in milliseconds since 1970 UTC; 0 before the first.
    std::int64_t LastFrameMs() const { return lastFrameMs_; }

  private:
    void OnBytes(std::span<const std::uint8_t> bytes);
    void End(const std::string& error);

    ProgramState& state_;
    LiveSessionOptions options_;
    std::unique_ptr<LiveDecoder> decoder_;
    KissLink link_;
    RecordingFile recording_;
    bool running_ = false;
    std::uint64_t bytesReceived_ = 0;
    std::int64_t lastFrameMs_ = 0;
    std::function<void()> arrived_;
    KissLink::StatusSink status_;
    std::function<void(const std::string&)> ended_;
};

} // namespace tarvolin
