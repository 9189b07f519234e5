#pragma once

#include <string>

namespace tarvolin {

// What is wrong with the address of --forward, said without its password; empty when it is an
// http:// or https:// address with a host, an optional port of 1 to 65535, and no blank or
// control character.
std::string ForwardAddressProblem(const std::string& url);

} // namespace tarvolin
