#pragma once

#include "core/frame_handler.h"
#include "core/kiss_reader.h"
#include "core/kiss_writer.h"
#include "core/program_state.h"
#include "tools/sample_log.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder below the system's temporary folder, removed with its contents afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvolin-test-XXXXXX");
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// "C0 00 41" -> {0xC0, 0x00, 0x41}
inline Bytes Hex(const std::string& text) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A whole-orbit-data frame's unescaped content whose 29 samples all hold the same bytes.
inline Bytes WodContent(int sequence, std::uint32_t time, const samples::WodSample& sample) {
    return samples::WodFrameContent("TRV1", "CQ", sequence, time,
                                    std::vector<samples::WodSample>(29, sample));
}

inline constexpr samples::WodSample kExampleSample{1, 230, 100, 4, 0, 100, 60, 0};

inline Bytes WodFrame(int sequence, std::uint32_t time,
                      const samples::WodSample& sample = kExampleSample) {
    return KissFrame(WodContent(sequence, time, sample));
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Whether bytes are whole KISS frames only, each between its own two FENDs, as a recording must be.
inline bool WholeKissFrames(std::span<const std::uint8_t> bytes) {
    std::size_t fends = 0;
    for (const std::uint8_t byte : bytes) {
        if (fends % 2 == 0 && byte != 0xC0) {
            return false; // a byte outside frames
        }
        fends += byte == 0xC0 ? 1 : 0;
    }
    return fends % 2 == 0;
}

inline bool WholeKissFrames(std::string_view bytes) {
    return WholeKissFrames({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

inline std::vector<std::string> AllLines(const ProgramState& state) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < state.frameLines.Size(); ++i) {
        lines.push_back(state.frameLines.Line(i));
    }
    return lines;
}

// Reads the bytes as a log into the state, fed in pieces of pieceSize so that frames cross the
// boundaries between reads; returns what the reading found.
inline LogStats ReadBytes(ProgramState& state, const Bytes& input,
                          std::size_t pieceSize = SIZE_MAX) {
    FrameHandler handler(state.frameBuffer, &state.frameLines, state.records);
    KissStreamReader reader(std::ref(handler));
    for (std::size_t at = 0; at < input.size(); at += std::min(pieceSize, input.size() - at)) {
        reader.Feed({input.data() + at, std::min(pieceSize, input.size() - at)});
    }
    reader.Finish();
    return handler.Stats();
}

} // namespace tarvolin::testing
