#pragma once

#include "live/frame_forwarder.h"
#include "live/live_session.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace tarvolin {

// A live session as both programs run it: the session itself, and the forwarding of its frames
// that carry a reception time, a batch every few seconds, so that a server that is down is not
// asked for every frame. Frames the server did not take wait with the forwarder, in front of the
// next batch; at the session's end the frames not forwarded are counted, and the recording
// holds them for a later load with forwarding on (the ledger keeps any from going twice).
class LiveService : public QObject {
    Q_OBJECT

  public:
    // Frames kept for forwarding while the server does not take them; the rest stay only in the
    // recording.
    static constexpr std::size_t kMaxFramesKept = 100000;
    static constexpr std::chrono::milliseconds kDefaultBatchInterval{10000};

    LiveService(ProgramState& state, LiveSessionOptions options, QObject* parent = nullptr);
    ~LiveService() override;
    LiveService(const LiveService&) = delete;
    LiveService& operator=(const LiveService&) = delete;

    // Where the session's frames are forwarded; null: not forwarded. May change while the session
    // runs: switched off, the frames collected are dropped; sent elsewhere, they go there.
    void SetForwarder(FrameForwarder* forwarder);
    void SetBatchInterval(std::chrono::milliseconds interval);

    bool Start(std::string& error);
    // Ends the link and closes the recording whole; empty, or why the recording may be
    // incomplete. Batches stop; ForwardRest hands what was collected to the forwarder.
    std::string Stop();
    // Hands the frames collected since the last batch to the forwarder; false when there is
    // nothing to send and the forwarder is idle.
    bool ForwardRest();

    // Frames of the session not forwarded yet: collected, waiting with the forwarder, or not kept.
    std::size_t FramesNotForwarded() const;

    LiveSession& Session() { return *session_; }
    const LiveSession& Session() const { return *session_; }

  private:
    void Collect(std::span<const std::uint8_t> frame, std::int64_t receivedMs);
    void SendBatch();

    std::unique_ptr<LiveSession> session_;
    QPointer<FrameForwarder> forwarder_;
    QTimer* batchTimer_;
    std::vector<ReceivedFrame> collected_;
    std::size_t notKept_ = 0;
};

} // namespace tarvolin
