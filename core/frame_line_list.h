#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarvolin {

// The list of frame lines ("C0 00 41 C0"), one per frame read, stamp frames excepted. It keeps
// each frame's raw (still escaped) bytes in fixed-size chunks and forms a line only when asked,
// so it needs little more memory than the frames themselves. Lines are only ever appended.
class FrameLineList {
  public:
    void Append(std::span<const std::uint8_t> rawContent);

    std::size_t Size() const { return ends_.size(); }
    std::size_t FrameBytes() const { return used_; }

    // Appends line i (without line end) to out.
    void AppendLine(std::size_t index, std::string& out) const;
    std::string Line(std::size_t index) const;
    std::vector<std::uint8_t> Frame(std::size_t index) const;

  private:
    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::vector<std::uint64_t> ends_; // end offset of each frame in the concatenated bytes
    std::size_t used_ = 0;

    std::uint64_t Begin(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }
};

} // namespace tarvolin
