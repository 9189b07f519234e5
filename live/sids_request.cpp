#include "live/sids_request.h"

#include "core/time_text.h"

#include <optional>
#include <string_view>

// Header-only, so that the key needs no library at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tarvolin {
namespace {

std::string UpperHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += "0123456789ABCDEF"[byte >> 4];
        text += "0123456789ABCDEF"[byte & 0x0F];
    }
    return text;
}

// application/x-www-form-urlencoded: letters, digits and -._~ stay, everything else is %XX.
std::string FormEncoded(const std::string& text) {
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += "0123456789ABCDEF"[byte >> 4];
            encoded += "0123456789ABCDEF"[byte & 0x0F];
        }
    }
    return encoded;
}

bool IsHostCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '%';
}

// Whether text starts with a host (a name, an IPv4 address or [IPv6]) and an optional port,
// followed by the end or by the path, query or fragment.
bool IsAuthority(std::string_view text) {
    std::size_t i = 0;
    if (!text.empty() && text[0] == '[') {
        i = text.find(']');
        if (i == std::string_view::npos) {
            return false;
        }
        ++i;
    } else {
        while (i < text.size() && IsHostCharacter(text[i])) {
            ++i;
        }
        if (i == 0) {
            return false;
        }
    }
    if (i < text.size() && text[i] == ':') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
    }
    return i == text.size() || std::string_view("/?#").find(text[i]) != std::string_view::npos;
}

} // namespace

std::string SidsFormBody(const StationSettings& station, const ReceivedFrame& frame) {
    const std::pair<const char*, std::string> fields[] = {
        {"noradID", station.noradId},
        {"source", station.callsign},
        {"timestamp", IsoUtcMilliseconds(frame.receivedMs)},
        {"frame", UpperHex(frame.bytes)},
        {"locator", "longLat"},
        {"longitude", station.longitude},
        {"latitude", station.latitude},
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) {
            body += '&';
        }
        body.append(name).append("=").append(FormEncoded(value));
    }
    return body;
}

namespace {

struct UserInfoSpan {
    std::size_t start;
    std::size_t end; // of the user name and password, at the "@" before the host
};

// Where the address's user name and password stand, when it holds any.
std::optional<UserInfoSpan> UserInfoOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        return std::nullopt;
    }
    const auto userStart = scheme + 3;
    const auto firstAt = url.find('@', userStart);
    if (firstAt == std::string::npos) {
        return std::nullopt;
    }
    if (url.find(':', userStart) > firstAt) {
        // No password: a user name, unless the "@" stands in the path or query.
        if (url.find_first_of("/?#", userStart) < firstAt) {
            return std::nullopt;
        }
        return UserInfoSpan{userStart, firstAt};
    }
    // A password, which may hold any character unencoded ("/", "#", "?", "@", ":"): it ends at
    // the last "@" that a host can follow, so what is shown may lose more, never less.
    std::size_t hostAt = url.rfind('@');
    for (std::size_t at = hostAt; at != std::string::npos && at >= firstAt;
         at = at == 0 ? std::string::npos : url.rfind('@', at - 1)) {
        if (IsAuthority(std::string_view(url).substr(at + 1))) {
            hostAt = at;
            break;
        }
    }
    return UserInfoSpan{userStart, hostAt};
}

} // namespace

std::string UrlForDisplay(const std::string& url) {
    const auto userInfo = UserInfoOf(url);
    if (!userInfo) {
        return url;
    }
    return url.substr(0, userInfo->start) + "***" + url.substr(userInfo->end);
}

std::string UrlPassword(const std::string& url) {
    const auto userInfo = UserInfoOf(url);
    if (!userInfo) {
        return {};
    }
    const std::string text = url.substr(userInfo->start, userInfo->end - userInfo->start);
    const std::size_t colon = text.find(':');
    return colon == std::string::npos ? std::string() : text.substr(colon + 1);
}

std::string ForwardKey(const ReceivedFrame& frame) {
    // XXH3 128-bit of the reception time (milliseconds since 1970 as 8 bytes, little-endian)
    // followed by the frame's bytes, in the hash's canonical order (high half first) as 32
    // lower-case hex digits.
    std::vector<std::uint8_t> input(8);
    auto ms = static_cast<std::uint64_t>(frame.receivedMs);
    for (std::uint8_t& byte : input) {
        byte = static_cast<std::uint8_t>(ms & 0xFF);
        ms >>= 8;
    }
    input.insert(input.end(), frame.bytes.begin(), frame.bytes.end());
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(input.data(), input.size()));
    std::string key;
    key.reserve(sizeof canonical.digest * 2);
    for (const unsigned char byte : canonical.digest) {
        key += "0123456789abcdef"[byte >> 4];
        key += "0123456789abcdef"[byte & 0x0F];
    }
    return key;
}

} // namespace tarvolin
