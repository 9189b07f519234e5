/*
 * Writes KISS frames. Each content byte goes out once, except FEND and FESC, which become two-byte
 * escapes; so C0 41 comes out as C0 DB DC 41 C0.
 */
#include "core/kiss_writer.h"

#include "core/kiss_bytes.h"

namespace tarvolin {

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> content) {
    out.push_back(kFend);
    AppendEscapedContent(out, content);
    out.push_back(kFend);
}

void AppendEscapedContent(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> content) {
    for (const std::uint8_t byte : content) {
        if (byte == kFend) {
            out.push_back(kFesc);
            out.push_back(kTfend);
        } else if (byte == kFesc) {
            out.push_back(kFesc);
            out.push_back(kTfesc);
        } else {
            out.push_back(byte);
        }
    }
}

std::vector<std::uint8_t> KissFrame(std::span<const std::uint8_t> content) {
    std::vector<std::uint8_t> out;
    AppendKissFrame(out, content);
    return out;
}

} // namespace tarvolin
