/*
 * Runs a LiveSession and collects each frame its decoder reports. A repeating timer hands the
 * frames to the FrameForwarder in batches. The number of frames held is capped, and any beyond the
 * cap are only counted. The timer starts with Start and stops with Stop, and ForwardRest sends
 * what is left after that.
 */
#include "live/live_service.h"

#include <QTimer>

namespace tarvolin {

LiveService::LiveService(ProgramState& state, LiveSessionOptions options, QObject* parent)
    : QObject(parent), batchTimer_(new QTimer(this)) {
    // Any receivedFrame callback set in the options is replaced here, so every reported frame
    // reaches Collect.
    options.decode.receivedFrame = [this](std::span<const std::uint8_t> frame,
                                          std::int64_t receivedMs) { Collect(frame, receivedMs); };
    session_ = std::make_unique<LiveSession>(state, std::move(options));
    batchTimer_->setInterval(kDefaultBatchInterval);
    connect(batchTimer_, &QTimer::timeout, this, &LiveService::SendBatch);
}

LiveService::~LiveService() {
    Stop();
}

void LiveService::SetForwarder(FrameForwarder* forwarder) {
    // Switched off: what was collected is not sent (the recording keeps it); sent elsewhere now:
    // it goes there with the next batch.
    if (forwarder == nullptr) {
        collected_.clear();
        notKept_ = 0;
    }
    forwarder_ = forwarder;
}

void LiveService::SetBatchInterval(std::chrono::milliseconds interval) {
    batchTimer_->setInterval(interval);
}

bool LiveService::Start(std::string& error) {
    if (!session_->Start(error)) {
        return false;
    }
    batchTimer_->start();
    return true;
}

std::string LiveService::Stop() {
    batchTimer_->stop();
    return session_->Stop();
}

// Returns false only when there is no forwarder, or nothing is collected and the forwarder is idle
// with nothing waiting.
bool LiveService::ForwardRest() {
    if (!forwarder_ || (collected_.empty() && !forwarder_->Busy() && forwarder_->Waiting() == 0)) {
        return false;
    }
    SendBatch();
    return true;
}

std::size_t LiveService::FramesNotForwarded() const {
    return collected_.size() + notKept_ + (forwarder_ ? forwarder_->Waiting() : 0);
}

void LiveService::Collect(std::span<const std::uint8_t> frame, std::int64_t receivedMs) {
    if (!forwarder_) {
        return;
    }
    // The cap counts frames the forwarder still holds too. With 99 990 waiting and 10 collected,
    // the next frame is only counted in notKept_.
    if (collected_.size() + forwarder_->Waiting() >= kMaxFramesKept) {
        ++notKept_;
        return;
    }
    collected_.push_back({{frame.begin(), frame.end()}, receivedMs});
}

// When nothing new was collected and the forwarder is busy, or has nothing waiting, a batch would
// add nothing. std::exchange leaves collected_ empty for the next batch.
void LiveService::SendBatch() {
    if (!forwarder_) {
        return;
    }
    // Waiting frames are offered again with the batch, even an empty one.
    if (collected_.empty() && (forwarder_->Busy() || forwarder_->Waiting() == 0)) {
        return;
    }
    forwarder_->Send(std::exchange(collected_, {}));
}

} // namespace tarvolin
