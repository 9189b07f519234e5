#pragma once

#include <string>

namespace tarvolin {

// A text (a network error, say) with the server's address and the password it holds taken out:
// the address in any of its written forms becomes UrlForDisplay's, and the password, whether as
// written, percent-decoded or percent-encoded, becomes "***".
std::string WithoutPassword(const std::string& text, const std::string& url);

} // namespace tarvolin
