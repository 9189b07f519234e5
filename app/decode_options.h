#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin {

struct DecodeOptions {
    bool csv = false;
    bool hex = false;
    std::optional<std::int32_t> tlmRecord;
    bool quiet = false;
    bool merge = false; // leave out samples and frames that an earlier log held already
    bool jsonl = false; // the records as JSON Lines on standard output
    bool help = false;
    bool version = false;
    std::vector<std::string> logs;
};

// Parses the command line (without the program name); empty on bad usage, with the reason.
std::optional<DecodeOptions> ParseDecodeOptions(const std::vector<std::string>& args,
                                                std::string& error);

} // namespace tarvolin
