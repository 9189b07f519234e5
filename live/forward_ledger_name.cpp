#include "live/forward_ledger_name.h"

#include <QUrl>

#include <cstdint>
#include <cstdio>

// Header-only, so that the name needs no library at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tarvolin {
namespace {

constexpr int kMaxHostLength = 100;

// A host as a part of a file name on any system: "[::1]" is "--1".
std::string FileNamePart(const QString& host) {
    std::string part;
    for (const char c : host.left(kMaxHostLength).toStdString()) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        part += kept ? c : '-';
    }
    return part.empty() ? "no-host" : part;
}

} // namespace

std::string ForwardLedgerName(const std::string& url) {
    QUrl address(QString::fromStdString(url));
    address.setUserInfo({});
    address.setFragment({});
    const int defaultPort = address.scheme() == "https" ? 443 : 80;
    const int port = address.port(defaultPort);
    address.setPort(port == defaultPort ? -1 : port);
    if (address.path().isEmpty()) {
        address.setPath("/");
    }
    const QByteArray normal = address.adjusted(QUrl::NormalizePathSegments).toEncoded();
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(XXH3_64bits(normal.data(), normal.size())));
    return FileNamePart(address.host(QUrl::FullyEncoded)) + "-" + std::to_string(port) + "-" +
           std::string(hash, 12);
}

} // namespace tarvolin
