#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

// The list of frame lines ("C0 00 41 C0"), one per frame read, stamp frames excepted. It keeps
// each frame's raw (still escaped) bytes behind a one-to-few-byte length in large chunks and
// forms the text only when it is written, so it never needs more memory than the log the frames
// came from (every frame costs the log at least its two FENDs). Lines are only ever appended.
class FrameLineList {
  public:
    FrameLineList();
    FrameLineList(FrameLineList&&) noexcept;
    FrameLineList& operator=(FrameLineList&&) noexcept;
    ~FrameLineList();

    // Throws std::bad_alloc when memory runs out; the list then holds the frames before.
    void Append(std::span<const std::uint8_t> rawContent);

    std::size_t Size() const { return count_; }
    std::uint64_t FrameBytes() const { return frameBytes_; }

    // Hands the text of every line, each ended by CR LF, to sink in pieces of about a mebibyte,
    // so even a huge frame never exists as one text. Stops when sink returns false.
    bool WriteLines(const std::function<bool(std::string_view piece)>& sink) const;

    // Line i without its line end, and frame i's bytes (for checks; they walk the list).
    std::string Line(std::size_t index) const;
    std::vector<std::uint8_t> Frame(std::size_t index) const;

  private:
    struct ChunkFree {
        void operator()(std::uint8_t* chunk) const;
    };
    using Chunk = std::unique_ptr<std::uint8_t[], ChunkFree>;

    void Put(const std::uint8_t* bytes, std::size_t size);
    std::uint64_t FrameStart(std::size_t index) const; // offset of frame index's length
    // Reads the length at offset; offset moves to the frame's first byte.
    std::uint64_t ReadLength(std::uint64_t& offset) const;
    std::uint8_t ByteAt(std::uint64_t offset) const;

    std::vector<Chunk> chunks_;
    std::uint64_t used_ = 0; // bytes of lengths and frames in the chunks
    std::size_t count_ = 0;
    std::uint64_t frameBytes_ = 0;
    std::vector<std::uint64_t> index_; // offset of every kIndexStep-th frame
};

} // namespace tarvolin
