#include "live/frame_forwarder.h"

#include "live/password_redaction.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace tarvolin {
namespace {

QTimer* SingleShot(QObject* parent) {
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    return timer;
}

std::string DurationText(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Whether the answer's status, once it came, says that the server took the frame.
bool IsTaken(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

// The name the lock file gives this program by, for the message of another that waits.
std::string ProgramName() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application ? QCoreApplication::applicationName().toStdString() : "tarvolin";
}

} // namespace

FrameForwarder::FrameForwarder(ForwardTarget target, ForwardLedger& ledger, RetryPolicy retry,
                               QObject* parent)
    : QObject(parent), target_(std::move(target)), ledger_(ledger), retry_(retry),
      network_(new QNetworkAccessManager(this)), pause_(SingleShot(this)),
      timeout_(SingleShot(this)), lockRetry_(SingleShot(this)), round_(SingleShot(this)) {
    connect(pause_, &QTimer::timeout, this, &FrameForwarder::Post);
    connect(timeout_, &QTimer::timeout, this,
            [this] { EndRequest(true, "no answer within " + DurationText(retry_.timeout)); });
    connect(lockRetry_, &QTimer::timeout, this, &FrameForwarder::OpenLedger);
    connect(round_, &QTimer::timeout, this, &FrameForwarder::OnRoundDeadline);
}

FrameForwarder::~FrameForwarder() {
    Cancel();
}

void FrameForwarder::Send(std::vector<ReceivedFrame> frames) {
    if (next_ == queue_.size()) {
        queue_ = std::move(frames); // a load's frames are taken over whole, not one by one
        next_ = 0;
    } else {
        queue_.insert(queue_.end(), std::make_move_iterator(frames.begin()),
                      std::make_move_iterator(frames.end()));
    }
    if (busy_) {
        return;
    }
    busy_ = true;
    report_ = {};
    lockWaited_ = std::chrono::milliseconds(0);
    OpenLedger();
}

std::size_t FrameForwarder::Cancel() {
    pause_->stop();
    timeout_->stop();
    lockRetry_->stop();
    round_->stop();
    waitingFor_.clear();
    if (reply_) {
        // A frame whose 2xx came is noted before the stop is acted on: the server has it.
        if (!noted_ && IsTaken(*reply_)) {
            NoteTaken();
        }
        if (noted_ && !noteFailed_) {
            ++next_;
        }
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    ledger_.Close();
    const std::size_t dropped = Waiting();
    queue_.clear();
    next_ = 0;
    busy_ = false;
    return dropped;
}

void FrameForwarder::OpenLedger() {
    // Opened, and what another program sent meanwhile read, before anything is sent.
    const ForwardLedger::Opening opening = ledger_.Open(ProgramName());
    const bool wasWaiting = !waitingFor_.empty();
    waitingFor_.clear();
    switch (opening) {
    case ForwardLedger::Opening::Open:
        roundEnd_ = std::chrono::steady_clock::now() + retry_.roundTime;
        round_->start(retry_.roundTime);
        SendNext();
        return;
    case ForwardLedger::Opening::Failed:
        Fail(ledger_.Error());
        return;
    case ForwardLedger::Opening::Held:
        break;
    }
    if (lockWaited_ >= retry_.lockPatience) {
        Fail(ledger_.Holder() + " is forwarding to the same server (its ledger " + ledger_.Path() +
             " is in use)");
        return;
    }
    waitingFor_ = ledger_.Holder();
    if (!wasWaiting) {
        emit WaitingForLedger();
    }
    lockWaited_ += retry_.lockRetry;
    lockRetry_->start(retry_.lockRetry);
}

void FrameForwarder::SendNext() {
    // Frames the ledger holds go without a request; a reception time no station can have had
    // (a clock not set, a stamp gone wrong) is not reported to the server at all.
    const std::int64_t latestMs = NowMs() + kMostAheadMs;
    while (Waiting() > 0) {
        const ReceivedFrame& frame = queue_[next_];
        if (frame.receivedMs < kEarliestMs || frame.receivedMs > latestMs) {
            ++report_.implausible;
        } else if (ledger_.Contains(ForwardKey(frame))) {
            ++report_.sentBefore;
        } else {
            break;
        }
        ++next_;
        emit Progressed();
    }
    if (Waiting() == 0) {
        Finish();
        return;
    }
    attempt_ = 1;
    delay_ = retry_.firstDelay;
    Post();
}

void FrameForwarder::Post() {
    QNetworkRequest request(QUrl(QString::fromStdString(target_.url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // A redirect is an answer: a POST that went elsewhere, or became a GET, was not taken here.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    reply_ = network_->post(
        request, QByteArray::fromStdString(SidsFormBody(target_.station, queue_[next_])));
    // Qt reads no more of the answer than that ahead of us. The bound reaches its HTTP thread
    // only once the request has started there: right after the start, which Qt queues, and
    // should that have waited, once the request is out.
    const auto bound = [reply = reply_] {
        if (reply) {
            reply->setReadBufferSize(kMaxAnswerBytes);
        }
    };
    QMetaObject::invokeMethod(reply_, bound, Qt::QueuedConnection);
    connect(reply_, &QNetworkReply::requestSent, this, bound);
    answerBytes_ = 0;
    noted_ = false;
    noteFailed_ = false;
    connect(reply_, &QNetworkReply::metaDataChanged, this, &FrameForwarder::OnStatus);
    connect(reply_, &QNetworkReply::readyRead, this, &FrameForwarder::OnAnswerData);
    connect(reply_, &QNetworkReply::finished, this, [this] { EndRequest(false, {}); });
    timeout_->start(retry_.timeout);
}

void FrameForwarder::OnAnswerData() {
    if (!reply_) {
        return;
    }
    // The answer's body is of no use: it is read away as it comes, up to a bound.
    answerBytes_ += reply_->skip(reply_->bytesAvailable());
    if (answerBytes_ >= kMaxAnswerBytes) {
        EndRequest(true, "an answer of more than " + std::to_string(kMaxAnswerBytes / 1024) +
                             " KiB without a status");
    }
}

void FrameForwarder::OnStatus() {
    if (!reply_ || noted_) {
        return;
    }
    if (IsTaken(*reply_) && !NoteTaken()) {
        EndRequest(true, {}); // not noted: the sending stops
    }
}

bool FrameForwarder::NoteTaken() {
    noted_ = true;
    noteFailed_ = !ledger_.Add(ForwardKey(queue_[next_]));
    return !noteFailed_;
}

void FrameForwarder::Taken() {
    ++next_;
    ++report_.sent;
    roundEnd_ += retry_.roundTimePerFrame;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        roundEnd_ - std::chrono::steady_clock::now());
    round_->start(std::max(left, std::chrono::milliseconds(0)));
    emit Progressed();
}

void FrameForwarder::OnRoundDeadline() {
    pause_->stop();
    if (reply_) {
        timeout_->stop();
        if (!noted_ && IsTaken(*reply_)) {
            NoteTaken();
        }
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        if (noted_) {
            Taken();
            if (noteFailed_) {
                ++report_.notRecorded;
                Fail(ledger_.Error());
                return;
            }
        }
    }
    Fail("the server was too slow: this round's time (" + DurationText(retry_.roundTime) +
         ", and " + DurationText(retry_.roundTimePerFrame) +
         " more for each frame it took) ran out");
}

void FrameForwarder::EndRequest(bool cut, const std::string& noStatus) {
    if (!reply_) {
        return;
    }
    timeout_->stop();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (cut) {
        reply->abort();
    }
    reply->deleteLater();
    std::string error;
    if (status == 0) {
        // Qt may name the address, or the password alone, in its message: never with a password.
        error = cut ? noStatus : WithoutPassword(reply->errorString().toStdString(), target_.url);
    } else if (status >= 300 && status <= 399) {
        // A POST is never sent on to another address: the user decides where frames go.
        const QUrl moved = reply->url().resolved(
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        error = "the server answered HTTP " + std::to_string(status) + ": it moved to " +
                UrlForDisplay(moved.toString().toStdString()) + "; use that address";
    } else if (status < 200 || status > 299) {
        error = "the server answered HTTP " + std::to_string(status);
    }
    if (!error.empty()) {
        Retry(error);
        return;
    }
    if (!noted_) {
        NoteTaken();
    }
    Taken();
    if (noteFailed_) {
        // Sent, but not noted: stop rather than risk sending the rest twice later.
        ++report_.notRecorded;
        Fail(ledger_.Error());
        return;
    }
    SendNext();
}

void FrameForwarder::Retry(const std::string& error) {
    if (attempt_ >= retry_.attempts) {
        Fail(error);
        return;
    }
    ++attempt_;
    pause_->start(delay_);
    delay_ *= 2;
}

void FrameForwarder::Fail(const std::string& error) {
    report_.error = error;
    Finish();
}

void FrameForwarder::Finish() {
    round_->stop();
    ledger_.Close(); // another program may forward with it now
    busy_ = false;
    report_.notSent = static_cast<std::size_t>(std::count_if(
        queue_.begin() + static_cast<std::ptrdiff_t>(next_), queue_.end(),
        [this](const ReceivedFrame& frame) { return !ledger_.Contains(ForwardKey(frame)); }));
    const ForwardReport report = report_;
    emit Finished(report);
}

} // namespace tarvolin
