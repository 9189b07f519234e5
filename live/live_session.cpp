/*
 * Runs one live session. Bytes from the KissLink go to the LiveDecoder, which has the recording
 * append the whole frames before they count as received. Start opens the recording, begins the
 * program state's source, makes a new decoder and then starts the link. The session ends through
 * End when the link reports Ended or the recording fails. Stop acts only once, guarded by
 * running_.
 */
#include "live/live_session.h"

#include "platform/clock.h"
#include "platform/file_access.h"

namespace tarvolin {

LiveSession::LiveSession(ProgramState& state, LiveSessionOptions options, QObject* parent)
    : QObject(parent), state_(state), options_(std::move(options)),
      link_(options_.target, options_.reconnect, options_.retryDelays, this),
      recording_(options_.recordingWrite) {
    // A broken connection tells the decoder, so it can drop its incomplete frame.
    link_.SetSinks([this](std::span<const std::uint8_t> bytes) { OnBytes(bytes); },
                   [this] {
                       if (decoder_) {
                           decoder_->ConnectionLost();
                       }
                   },
                   [this](const LinkStatus& status) {
                       if (status_) {
                           status_(status);
                       }
                       // While stopping, running_ is already false, so the Ended status that
                       // link_.Stop sends does not call End again.
                       if (running_ && status.state == LinkState::Ended) {
                           End({});
                       }
                   });
}

LiveSession::~LiveSession() {
    Stop();
}

void LiveSession::SetSinks(std::function<void()> arrived, KissLink::StatusSink status,
                           std::function<void(const std::string&)> ended) {
    arrived_ = std::move(arrived);
    status_ = std::move(status);
    ended_ = std::move(ended);
}

bool LiveSession::Start(std::string& error) {
    // The recording is opened before anything else, so a failure leaves no source begun and no
    // link started.
    if (!options_.recordingPath.empty() && !recording_.Open(options_.recordingPath, error)) {
        return false;
    }
    const std::string& recording = options_.recordingPath;
    if (recording.empty()) {
        state_.BeginSource({}, options_.logPath);
    } else {
        state_.BeginSource({recording}, recording);
        // The exports of the session never replace its own recording.
        if (const auto id = FileIdOf(recording)) {
            state_.logFilesRead.push_back(*id);
        }
    }
    // A new decoder for each Start, so no partial frame carries over from an earlier session.
    decoder_ = std::make_unique<LiveDecoder>(state_, options_.decode);
    running_ = true;
    link_.Start();
    return true;
}

std::string LiveSession::Stop() {
    if (!running_) {
        return {};
    }
    // Cleared before link_.Stop so the status sink does not re-enter End.
    running_ = false;
    link_.Stop();
    std::string error;
    recording_.Close(error);
    return error;
}

void LiveSession::OnBytes(std::span<const std::uint8_t> bytes) {
    if (!running_) {
        return;
    }
    bytesReceived_ += bytes.size();
    // One timestamp covers every frame completed by this read.
    const std::int64_t now = NowMs();
    std::string error;
    const bool recorded = decoder_->Feed(
        bytes, now, [&](std::span<const std::uint8_t> pieces, std::span<const std::size_t> ends) {
            // Returns the number of frames recorded whole. Without a recording, every frame
            // counts.
            const std::size_t whole =
                recording_.IsOpen() ? recording_.Append(pieces, ends, error) : ends.size();
            if (whole > 0) {
                lastFrameMs_ = now;
            }
            return whole;
        });
    // The frames recorded before a failure are decoded, and shown before the session ends.
    if (arrived_) {
        arrived_();
    }
    // running_ is checked again because the arrived sink may have stopped the session.
    if (!recorded && running_) {
        End(error + " (the session ends; the recording holds the frames before it, whole)");
    }
}

// The caller's error takes precedence. An end caused by the link passes an empty error, so any
// error from closing the recording is reported instead.
void LiveSession::End(const std::string& error) {
    const std::string closeError = Stop();
    if (ended_) {
        ended_(error.empty() ? closeError : error);
    }
}

} // namespace tarvolin
