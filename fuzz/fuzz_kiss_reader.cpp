// Any bytes as a log. Checks the reader and decoder against an independent, plain model of
// the framing and decoding: the same frame lines, and the same records, each made only of its
// own frame's bytes, never more than 50,000.
#include "core/frame_handler.h"
#include "core/kiss_reader.h"
#include "core/piece_scan.h"
#include "core/program_state.h"

#include <functional>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Expected {
    std::vector<Bytes> listed;
    std::vector<tarvolin::TlmRecord> records;
};

Bytes Unescape(const Bytes& raw) {
    Bytes out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != 0xDB || i + 1 == raw.size()) {
            out.push_back(raw[i]);
        } else if (raw[i + 1] == 0xDC || raw[i + 1] == 0xDD) {
            out.push_back(raw[i + 1] == 0xDC ? 0xC0 : 0xDB);
            ++i;
        } else { // FESC and any other byte stay together
            out.push_back(raw[i]);
            out.push_back(raw[++i]);
        }
    }
    return out;
}

void Decode(const Bytes& f, Expected& e) {
    // f[0] is frame position 1.
    if (f.size() <= 200 || f[17] != 8 || f[18] != 2 || f[31] == 0) {
        return;
    }
    const std::uint32_t t0 = (std::uint32_t{f[26]} << 24) | (std::uint32_t{f[27]} << 16) |
                             (std::uint32_t{f[28]} << 8) | f[29];
    if (t0 > 0x7FFFFFFFu) {
        return;
    }
    const double sequence = (f[19] | (f[20] << 8)) & 0x3FFF;
    for (int i = 0; i < 29; ++i) {
        const std::size_t p = 32 + 8 * static_cast<std::size_t>(i);
        const std::int64_t time = std::int64_t{t0} + 60 * i;
        if (p + 8 > f.size() || time > 0x7FFFFFFF || e.records.size() == 50000) {
            return;
        }
        tarvolin::TlmRecord r;
        r.time = static_cast<std::int32_t>(time);
        r.values = {sequence,
                    static_cast<double>(f[p]),
                    f[p + 1] / 125.0 + 2,
                    1000 * (f[p + 2] / 34.0 - 2.5),
                    1000 * (f[p + 3] / 40.0),
                    1000 * (f[p + 4] / 40.0),
                    f[p + 5] * 0.25 - 15,
                    f[p + 6] * 0.25 - 15,
                    f[p + 7] * 0.25 - 15};
        e.records.push_back(r);
    }
}

Expected Reference(const std::uint8_t* data, std::size_t size) {
    Expected e;
    std::size_t i = 0;
    while (i < size) {
        if (data[i++] != 0xC0) {
            while (i < size && data[i++] != 0xC0) {
            }
            continue;
        }
        Bytes raw;
        while (i < size && data[i] != 0xC0) {
            raw.push_back(data[i++]);
        }
        if (i < size) {
            ++i; // the closing FEND
        }
        if (!raw.empty() && raw[0] == 0x09) {
            continue;
        }
        e.listed.push_back(raw);
        Decode(Unescape(raw), e);
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* state = new tarvolin::ProgramState;
    state->records.Reset();
    state->frameLines = {};
    tarvolin::FrameHandler handler(state->frameBuffer, &state->frameLines, state->records);
    tarvolin::KissStreamReader reader(std::ref(handler));
    // Two pieces, so frames also cross a boundary between reads; the second one scanned first,
    // as pieces read ahead are, so that frames followed from a scan's FENDs are checked too.
    static auto* scan = new tarvolin::PieceScan;
    const std::size_t half = size / 2;
    const std::span<const std::uint8_t> second(data + half, size - half);
    tarvolin::ScanPiece(second, nullptr, *scan);
    reader.Feed({data, half});
    reader.Feed(second, scan);
    reader.Finish();

    const Expected expected = Reference(data, size);
    if (state->records.RecordCount() > 50000 ||
        state->frameLines.Size() != expected.listed.size() ||
        static_cast<std::size_t>(state->records.RecordCount()) != expected.records.size()) {
        std::abort();
    }
    for (std::size_t k = 0; k < expected.listed.size(); ++k) {
        if (state->frameLines.Frame(k) != expected.listed[k]) {
            std::abort();
        }
    }
    for (std::size_t k = 0; k < expected.records.size(); ++k) {
        const tarvolin::TlmRecord& got = state->records.Slot(static_cast<std::int32_t>(k + 1));
        if (got.time != expected.records[k].time || got.values != expected.records[k].values) {
            std::abort();
        }
    }
    return 0;
}
