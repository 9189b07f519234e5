/*
 * Reads archived frames back for a time range, either as samples or as whole frames. ReadRange
 * decodes each frame the store hands on and keeps its in-range samples in a map keyed by
 * ArchiveSample, so a sample carried by several frames becomes one entry. It releases entries once
 * the frame order proves them final. ReadRangeFrames only checks whether a frame has any sample in
 * range. AppendArchivedFrameLine writes a frame as a hex line.
 */
#include "archive/archive_read.h"

#include "core/kiss_bytes.h"

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvolin {
namespace {

// A sample waiting in the window: its record, the stored id of the frame that supplied it, and its
// source as an index into SourceNames.
struct Pending {
    TlmRecord record;
    std::int64_t frameId = 0;
    std::size_t source = 0;
};

// Source names, each kept once.
class SourceNames {
  public:
    // Returns the index of name, adding it at the end when new. Each source string is then stored
    // once, and each Pending carries only a number.
    std::size_t Index(std::string_view name) {
        const auto found = indexes_.find(std::string(name));
        if (found != indexes_.end()) {
            return found->second;
        }
        names_.emplace_back(name);
        indexes_.emplace(names_.back(), names_.size() - 1);
        return names_.size() - 1;
    }
    const std::string& Name(std::size_t index) const { return names_[index]; }

  private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> indexes_;
};

} // namespace

bool ReadRange(ArchiveStore& store, const FrameQuery& query,
               const std::function<bool(const TlmRecord& record, std::string_view source)>& sample,
               std::string& error) {
    // Frames come in the order of their first sample's time, and a frame's samples never lie
    // before its first one: once a frame starting at T is read, no later frame brings a sample
    // before T, so those are final and go out.
    std::map<ArchiveSample, Pending> window;
    SourceNames sources;
    std::vector<std::pair<ArchiveSample, TlmRecord>> decoded;
    bool go = true;
    const auto flushBefore = [&](std::int64_t time) {
        auto it = window.begin();
        // Stops once sample returns false. The erase below also removes the entry that returned
        // false, and go stays false, so later calls hand on nothing.
        for (; it != window.end() && it->first.time < time && go; ++it) {
            go = sample(it->second.record, sources.Name(it->second.source));
        }
        window.erase(window.begin(), it);
    };
    const bool read = store.ReadFrames(
        query,
        [&](const StoredFrame& frame) {
            DecodeArchivedFrame(frame.bytes, decoded);
            if (decoded.empty()) {
                return true;
            }
            // Everything before this frame's first time is final, because later frames start no
            // earlier.
            flushBefore(decoded.front().first.time);
            if (!go) {
                return false;
            }
            std::optional<std::size_t> source; // looked up once a sample of the frame is kept
            for (auto& [key, record] : decoded) {
                // The store returns frames whose samples may lie in the range, so a frame can
                // straddle an edge; its samples outside the range are dropped here.
                if (key.time < query.from || key.time > query.to) {
                    continue;
                }
                const auto [it, added] = window.try_emplace(key);
                // A key already held is taken over only by a frame with a smaller id. For example,
                // a sample held from frame 12 and seen again in frame 7 takes frame 7's reception
                // time and source.
                if (added || frame.id < it->second.frameId) {
                    if (!source) {
                        source = sources.Index(frame.source);
                    }
                    it->second.record = record;
                    it->second.record.receivedMs = frame.receivedMs;
                    it->second.frameId = frame.id;
                    it->second.source = *source;
                }
            }
            return true;
        },
        error);
    if (!read) {
        return false;
    }
    // to + 1 is computed in 64 bits, so a to of 2^31 - 1 cannot overflow. Every kept key is at
    // most to, so this hands on all that remain.
    flushBefore(std::int64_t{query.to} + 1);
    return true;
}

bool ReadRangeFrames(ArchiveStore& store, const FrameQuery& query,
                     const std::function<bool(std::span<const std::uint8_t> bytes)>& frame,
                     std::string& error) {
    std::vector<std::pair<ArchiveSample, TlmRecord>> decoded;
    return store.ReadFrames(
        query,
        [&](const StoredFrame& stored) {
            DecodeArchivedFrame(stored.bytes, decoded);
            for (const auto& [key, record] : decoded) {
                // The first in-range sample decides. The frame goes out once, and the callback's
                // result continues or ends the reading.
                if (key.time >= query.from && key.time <= query.to) {
                    return frame(stored.bytes);
                }
            }
            return true;
        },
        error);
}

// Each byte becomes two uppercase hex digits and a space. A byte equal to kFend becomes kFesc then
// kTfend, and one equal to kFesc becomes kFesc then kTfesc. The line opens with C0 and a zero
// command byte.
void AppendArchivedFrameLine(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto put = [&out](std::uint8_t byte) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
        out.push_back(' ');
    };
    out += "C0 00 ";
    for (const std::uint8_t byte : bytes) {
        if (byte == kFend) {
            put(kFesc);
            put(kTfend);
        } else if (byte == kFesc) {
            put(kFesc);
            put(kTfesc);
        } else {
            put(byte);
        }
    }
    out += "C0\r\n";
}

} // namespace tarvolin
