#pragma once

#include "live/forward_ledger.h"
#include "live/sids_request.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tarvolin {

// Where frames go and as which station.
struct ForwardTarget {
    std::string url; // may hold a user name and password
    StationSettings station;
};

// What came of sending the frames handed over since the forwarder was last idle.
struct ForwardReport {
    std::size_t sent = 0;
    std::size_t sentBefore = 0;  // in the ledger already: not sent again
    std::size_t notRecorded = 0; // sent, but the ledger could not note it
    std::size_t notSent = 0;     // still waiting: they go with the next frames handed over
    std::size_t implausible =
        0;             // with a reception time before 2000 or over a day ahead: never sent
    std::string error; // why the waiting frames were not sent
};

struct RetryPolicy {
    int attempts = 3;                           // for each frame, before the rest waits
    std::chrono::milliseconds firstDelay{1000}; // doubled after each failed attempt
    // For one whole request, from its sending to the answer's end: a server that answers slowly
    // or trickles its answer holds the forwarder no longer.
    std::chrono::milliseconds timeout{30000};
    // While another program forwards with the ledger: how often it is tried again, and for how
    // long before the frames wait for later (the window waits until it is stopped).
    std::chrono::milliseconds lockRetry{500};
    std::chrono::milliseconds lockPatience{60000};
    // For a whole round (the frames handed over while idle and those added meanwhile), from the
    // ledger's opening on: roundTime and roundTimePerFrame more for each frame the server took.
    // A server that falls behind (one that trickles each answer, say) ends the round: the rest
    // waits for the next.
    std::chrono::milliseconds roundTime{60000};
    std::chrono::milliseconds roundTimePerFrame{1000};
};

// Sends frames to a telemetry server, one form POST each, without ever waiting: requests and
// pauses run on the event loop. A frame that the ledger holds is not sent again, and a frame is
// added to the ledger as soon as the server's 2xx status arrives (before the rest of its answer,
// and before a stop is acted on). A frame that fails every attempt, or the round's deadline,
// stops the sending: it and the frames after it wait, in order, until more frames are handed
// over. A frame the ledger could not note stops it as well.
//
// While it sends, the forwarder holds the ledger's lock, opened before anything is sent: a
// second program forwarding to the same server waits meanwhile, and then finds the frames
// sent. Of an answer only the status counts: its body is read up to kMaxAnswerBytes, and then
// the connection is closed.
class FrameForwarder : public QObject {
    Q_OBJECT

  public:
    // Reception times before 2000-01-01, or more than a day ahead of the clock, are not sent.
    static constexpr std::int64_t kEarliestMs = 946684800000;
    static constexpr std::int64_t kMostAheadMs = 24 * 3600 * 1000;
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    FrameForwarder(ForwardTarget target, ForwardLedger& ledger, RetryPolicy retry = {},
                   QObject* parent = nullptr);
    ~FrameForwarder() override;
    FrameForwarder(const FrameForwarder&) = delete;
    FrameForwarder& operator=(const FrameForwarder&) = delete;

    // Queues the frames behind those waiting and sends them all, unless sending is under way.
    void Send(std::vector<ReceivedFrame> frames);
    // Stops at once: the request under way is abandoned, and every waiting frame is dropped
    // (those the server did not take are sent when they are handed over again). The number of
    // frames dropped.
    std::size_t Cancel();

    bool Busy() const { return busy_; }
    // Frames not sent yet, the one under way included.
    std::size_t Waiting() const { return queue_.size() - next_; }
    const ForwardTarget& Target() const { return target_; }
    // The program that forwards with the ledger while this forwarder waits for it; else empty.
    const std::string& WaitingFor() const { return waitingFor_; }

  signals:
    // A frame was sent, or found sent before.
    void Progressed();
    // Another program forwards with the ledger (WaitingFor names it): sending waits for it.
    void WaitingForLedger();
    // The queue ran dry, or a frame failed every attempt; the report covers the frames handed
    // over since the forwarder was last idle.
    void Finished(const tarvolin::ForwardReport& report);

  private:
    void OpenLedger();
    void SendNext();
    void Post();
    void OnAnswerData();
    // The answer's status arrived: a 2xx notes the frame at once.
    void OnStatus();
    // Notes the frame under way in the ledger, once; false when it could not be written.
    bool NoteTaken();
    void OnRoundDeadline();
    // The frame under way was taken: counted, and the round given more time.
    void Taken();
    // Ends the request under way: when cut, before its answer ended (the status, if it came,
    // counts all the same); noStatus says why there is none then.
    void EndRequest(bool cut, const std::string& noStatus);
    void Retry(const std::string& error);
    void Fail(const std::string& error);
    void Finish();

    ForwardTarget target_;
    ForwardLedger& ledger_;
    RetryPolicy retry_;
    QNetworkAccessManager* network_;
    QTimer* pause_;   // between two attempts
    QTimer* timeout_; // of the request under way
    QTimer* lockRetry_;
    QTimer* round_; // ends the round when the server falls behind
    std::chrono::steady_clock::time_point roundEnd_;
    std::chrono::milliseconds lockWaited_{0};
    std::string waitingFor_;
    QPointer<QNetworkReply> reply_;
    qint64 answerBytes_ = 0; // of the body of the answer under way
    bool noted_ = false;     // the frame under way is in the ledger
    bool noteFailed_ = false;
    // The frames handed over; those before next_ have gone.
    std::vector<ReceivedFrame> queue_;
    std::size_t next_ = 0;
    ForwardReport report_;
    int attempt_ = 0;
    std::chrono::milliseconds delay_{0};
    bool busy_ = false;
};

} // namespace tarvolin
