#include "live/frame_forwarder.h"

#include "platform/clock.h"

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

} // namespace

FrameForwarder::FrameForwarder(ForwardTarget target, ForwardLedger& ledger, RetryPolicy retry,
                               QObject* parent)
    : QObject(parent), target_(std::move(target)), ledger_(ledger), retry_(retry),
      network_(new QNetworkAccessManager(this)), pause_(SingleShot(this)),
      timeout_(SingleShot(this)) {
    connect(pause_, &QTimer::timeout, this, &FrameForwarder::Post);
    connect(timeout_, &QTimer::timeout, this, &FrameForwarder::OnTimeout);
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
    ledger_.Refresh(); // what another program sent meanwhile is not sent again
    SendNext();
}

std::size_t FrameForwarder::Cancel() {
    pause_->stop();
    timeout_->stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    const std::size_t dropped = Waiting();
    queue_.clear();
    next_ = 0;
    busy_ = false;
    return dropped;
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
    // The answer's body is of no use: it is read away as it comes, whatever its size.
    connect(reply_, &QNetworkReply::readyRead, this, [reply = reply_] {
        if (reply) {
            reply->skip(reply->bytesAvailable());
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &FrameForwarder::OnReply);
    timeout_->start(retry_.timeout);
}

void FrameForwarder::OnReply() {
    timeout_->stop();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::string error;
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        // Qt may name the address in its message: never with a password.
        const QString full = QString::fromStdString(target_.url);
        error = reply->errorString()
                    .replace(full, QString::fromStdString(UrlForDisplay(target_.url)))
                    .toStdString();
    } else if (status >= 300 && status <= 399) {
        // A POST is never sent on to another address: the user decides where frames go.
        const QUrl moved = reply->url().resolved(
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        error = "the server answered HTTP " + std::to_string(status) + ": it moved to " +
                UrlForDisplay(moved.toString().toStdString()) + "; use that address";
    } else if (status < 200 || status > 299) {
        error = "the server answered HTTP " + std::to_string(status);
    }
    if (error.empty()) {
        const std::string key = ForwardKey(queue_[next_]);
        ++next_;
        ++report_.sent;
        emit Progressed();
        if (!ledger_.Add(key)) {
            // Sent, but not noted: stop rather than risk sending the rest twice later.
            ++report_.notRecorded;
            Fail(ledger_.Error());
            return;
        }
        SendNext();
        return;
    }
    Retry(error);
}

void FrameForwarder::OnTimeout() {
    if (!reply_) {
        return;
    }
    // A server that answers slowly, or trickles its answer, takes no more than the timeout.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    const auto ms = retry_.timeout.count();
    Retry("no whole answer within " +
          (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms"));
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
    busy_ = false;
    report_.notSent = static_cast<std::size_t>(std::count_if(
        queue_.begin() + static_cast<std::ptrdiff_t>(next_), queue_.end(),
        [this](const ReceivedFrame& frame) { return !ledger_.Contains(ForwardKey(frame)); }));
    const ForwardReport report = report_;
    emit Finished(report);
}

} // namespace tarvolin
