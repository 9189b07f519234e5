#include "app/forward_address.h"

#include <algorithm>
#include <string_view>

namespace tarvolin {
namespace {

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '%';
}

// "" or ":PORT" after the host: a port of 1 to 65535.
bool IsPortPart(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    if (text[0] != ':' || text.size() < 2 || text.size() > 6) {
        return false;
    }
    unsigned port = 0;
    for (const char c : text.substr(1)) {
        if (c < '0' || c > '9') {
            return false;
        }
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    return port >= 1 && port <= 65535;
}

// What is wrong with the host and port at the start of text, up to "/", "?", "#" or its end.
std::string AuthorityProblem(std::string_view text) {
    std::string_view host = text.substr(0, std::min(text.find_first_of("/?#"), text.size()));
    std::string_view port;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        const std::string_view inside =
            close == std::string_view::npos ? std::string_view() : host.substr(1, close - 1);
        if (inside.empty() ||
            inside.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
            return "--forward needs a host in its address (an IPv6 address in [ ])";
        }
        port = host.substr(close + 1);
    } else {
        const std::size_t colon = std::min(host.find(':'), host.size());
        port = host.substr(colon);
        host = host.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter)) {
            return "--forward needs a host in its address (letters, digits, \"-\" and \".\")";
        }
    }
    if (!IsPortPart(port)) {
        return "--forward needs a port of 1 to 65535 after the host and its \":\"";
    }
    return {};
}

} // namespace

std::string ForwardAddressProblem(const std::string& url) {
    const std::string_view text(url);
    const std::size_t schemeEnd = text.starts_with("http://")    ? 7
                                  : text.starts_with("https://") ? 8
                                                                 : 0;
    if (schemeEnd == 0) {
        return "--forward needs an http:// or https:// address";
    }
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        return "--forward needs an address without control characters";
    }
    // A password may hold any character unencoded ("/", "@", ":" …): the host may follow any
    // "@", and the address is whole when one of them, or the scheme, is followed by a host.
    std::string problem = AuthorityProblem(text.substr(schemeEnd));
    for (std::size_t at = text.find('@', schemeEnd); !problem.empty() && at != std::string::npos;
         at = text.find('@', at + 1)) {
        problem = AuthorityProblem(text.substr(at + 1));
    }
    return problem;
}

} // namespace tarvolin
