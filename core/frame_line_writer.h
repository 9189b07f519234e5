#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace tarvolin {

// Forms frame lines ("C0 00 41 C0", each ended by CR LF) from frames' raw (still escaped) bytes
// and hands the text to a sink in pieces of about a mebibyte, so even a huge frame never exists
// as one text. Once the sink has returned false, nothing more is formed or handed on.
class FrameLineWriter {
  public:
    using Sink = std::function<bool(std::string_view piece)>;
    explicit FrameLineWriter(Sink sink);
    ~FrameLineWriter();
    FrameLineWriter(const FrameLineWriter&) = delete;
    FrameLineWriter& operator=(const FrameLineWriter&) = delete;

    // A whole frame's line.
    bool Line(std::span<const std::uint8_t> rawContent) {
        return BeginLine() && Bytes(rawContent) && EndLine();
    }
    // The same in steps, for frames kept in several pieces.
    bool BeginLine();
    bool Bytes(std::span<const std::uint8_t> raw);
    bool EndLine();
    // Hands on the text formed so far; false when the sink refused a piece.
    bool Flush();

    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;

  private:
    bool FlushIfFull();

    Sink sink_;
    std::unique_ptr<char[]> text_;
    char* cursor_;
    bool ok_ = true;
};

} // namespace tarvolin
