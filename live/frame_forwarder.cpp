#include "live/frame_forwarder.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tarvolin {
namespace {

// One POST; empty when the server took it, else why not.
std::string Post(QNetworkAccessManager& manager, const QUrl& url, const std::string& body,
                 std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    QNetworkReply* reply = manager.post(request, QByteArray::fromStdString(body));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::string error;
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        // Qt may name the address in its message: never with a password.
        const QString full = url.toString();
        error = reply->errorString()
                    .replace(full, QString::fromStdString(UrlForDisplay(full.toStdString())))
                    .toStdString();
    } else if (status < 200 || status > 299) {
        error = "the server answered HTTP " + std::to_string(status);
    }
    reply->deleteLater();
    return error;
}

void Wait(std::chrono::milliseconds delay) {
    QEventLoop loop;
    QTimer::singleShot(delay, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

ForwardReport ForwardFrames(const std::string& url, const StationSettings& station,
                            const std::vector<ReceivedFrame>& frames, ForwardLedger& ledger,
                            const RetryPolicy& retry) {
    ForwardReport report;
    QNetworkAccessManager manager;
    const QUrl target(QString::fromStdString(url));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string key = ForwardKey(frames[i]);
        if (ledger.Contains(key)) {
            ++report.sentBefore;
            continue;
        }
        std::string error;
        auto delay = retry.firstDelay;
        for (int attempt = 1; attempt <= retry.attempts; ++attempt) {
            error = Post(manager, target, SidsFormBody(station, frames[i]), retry.timeout);
            if (error.empty() || attempt == retry.attempts) {
                break;
            }
            Wait(delay);
            delay *= 2;
        }
        if (error.empty() && !ledger.Add(key)) {
            // Sent, but not recorded: stop rather than risk sending the rest twice later.
            ++report.sent;
            error = ledger.Error();
            ++i;
        } else if (error.empty()) {
            ++report.sent;
            continue;
        }
        report.error = error;
        for (std::size_t rest = i; rest < frames.size(); ++rest) {
            report.notSent += ledger.Contains(ForwardKey(frames[rest])) ? 0 : 1;
        }
        break;
    }
    return report;
}

} // namespace tarvolin
