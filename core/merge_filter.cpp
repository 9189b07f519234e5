#include "core/merge_filter.h"

#include "platform/file_access.h"

#include <algorithm>
#include <bit>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#ifdef TARVOLIN_FRAME_HASH_AVX2
#include "core/cpu_features.h"
#include "core/frame_hash_avx2.h"
#endif

namespace tarvolin {
namespace {

// FNV-1a over 64-bit words: records are compared whole after it, so it only spreads them.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    return (hash ^ value) * kFnvPrime;
}

std::uint64_t RecordHash(const TlmRecord& record) {
    std::uint64_t hash = Mix(kFnvOffset, static_cast<std::uint32_t>(record.time));
    for (const auto& value : record.values) {
        hash = Mix(hash, value ? std::bit_cast<std::uint64_t>(*value) : 0x7FF8DEADull);
    }
    return hash;
}

bool SameSample(const TlmRecord& a, const TlmRecord& b) {
    return a.time == b.time && a.values == b.values;
}

constexpr std::size_t kFirstSlots = 1024;
// Slots are reserved for the frames a log may hold before they come, so that they need not grow
// (a pass over all of them) while it is read: a frame with its stamp takes about 280 bytes when
// it holds whole-orbit data, 70 when a beacon. Reserved at most for 786,432 frames (8 MiB of
// slots), as logs merged mostly repeat one another's frames; more frames grow them as before.
constexpr std::uint64_t kLogBytesPerFrame = 256;
constexpr std::size_t kMostSlotsReserved = std::size_t{1} << 20;
constexpr std::size_t kBytePieceSize = std::size_t{4} << 20;
// Pieces of a log read back at a time: frames repeated in the same order are compared from
// memory, one read for many frames.
constexpr std::size_t kWindowSize = std::size_t{256} << 10;
constexpr std::uint64_t kIndexBits = 0xFFFFFFFFull;
// Frame numbers (plus one) fit the lower half of a slot, and the slots stay at most 2^32.
constexpr std::size_t kMostFrames = (std::size_t{3} << 30) - 1;

// A slot holds the upper half of its frame's hash, whose top bits are also its home: so the slots
// can grow without a look at the frames.
std::uint64_t Tag(std::uint64_t hash) {
    return hash >> 32;
}

std::size_t Home(std::uint64_t tag, std::size_t slots) {
    return static_cast<std::size_t>(tag >> (32 - std::countr_zero(slots)));
}

// Frames shorter than this (beacons, say) are copied even when their log is kept: they are few
// bytes, and a repeat of one seldom follows its twin in order, so reading it back would cost a
// read each.
constexpr std::size_t kCopiedBelow = 128;

} // namespace

std::uint64_t MergeFilter::DefaultFrameHash(std::span<const std::uint8_t> bytes) {
#ifdef TARVOLIN_FRAME_HASH_AVX2
    // Shorter inputs take XXH3's short ways, which no vector unit speeds up.
    if (bytes.size() > XXH3_MIDSIZE_MAX && kCpuHasAvx2) {
        return FrameHashAvx2(bytes.data(), bytes.size());
    }
#endif
    return XXH3_64bits(bytes.data(), bytes.size());
}

MergeFilter::MergeFilter(std::size_t frameMemory, FrameHash frameHash)
    : frameMemory_(frameMemory == 0 ? 1 : frameMemory),
      frameHash_(frameHash != nullptr ? frameHash : &DefaultFrameHash) {}
MergeFilter::MergeFilter(MergeFilter&&) noexcept = default;
MergeFilter& MergeFilter::operator=(MergeFilter&&) noexcept = default;
MergeFilter::~MergeFilter() = default;

namespace {

// Linear probing over entries whose upper half is the key (or a part of a hash) and whose home is
// its top bits; 0 is an empty entry.
std::size_t EntryHome(std::uint64_t key, const std::vector<std::uint64_t>& entries) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >>
                                    (64 - std::countr_zero(entries.size())));
}

void PlaceEntry(std::vector<std::uint64_t>& entries, std::uint64_t entry) {
    const std::size_t mask = entries.size() - 1;
    std::size_t at = EntryHome(entry >> 32, entries);
    while (entries[at] != 0) {
        at = (at + 1) & mask;
    }
    entries[at] = entry;
}

// Entries are made at first for a full table of logs' records (2^17, 1 MiB), so that filling one
// needs no pass over them as they grow; a larger table (a range of the archive) grows them.
constexpr std::size_t kFirstEntries = std::size_t{1} << 17;
static_assert(4 * std::size_t{kMaxRecords} <= 3 * kFirstEntries);

void AddEntry(std::vector<std::uint64_t>& entries, std::size_t& inUse, std::uint64_t entry) {
    if (4 * (inUse + 1) > 3 * entries.size()) {
        std::vector<std::uint64_t> old(std::max(kFirstEntries, 2 * entries.size()));
        old.swap(entries);
        for (const std::uint64_t kept : old) {
            if (kept != 0) {
                PlaceEntry(entries, kept);
            }
        }
    }
    PlaceEntry(entries, entry);
    ++inUse;
}

std::uint64_t TimeKey(std::int32_t time) {
    return static_cast<std::uint32_t>(time);
}

} // namespace

bool MergeFilter::KeepsTime(std::int32_t time) const {
    if (timesKept_.empty()) {
        return false;
    }
    const std::size_t mask = timesKept_.size() - 1;
    for (std::size_t at = EntryHome(TimeKey(time), timesKept_); timesKept_[at] != 0;
         at = (at + 1) & mask) {
        if (timesKept_[at] >> 32 == TimeKey(time)) {
            return true;
        }
    }
    return false;
}

void MergeFilter::EnterRecordsInOrder(const RecordTable& table) {
    // Memory that runs out on the way leaves them in order, to be entered again (an entry made
    // twice is found all the same).
    timeBits_.resize((std::size_t{1} << kTimeBitsLog2) / 64);
    for (std::int32_t slot = 1; slot <= recordsInOrder_; ++slot) {
        const TlmRecord& record = table.Slot(slot);
        AddEntry(recordsKept_, recordsInUse_,
                 (RecordHash(record) >> 32) << 32 | (static_cast<std::uint32_t>(slot) + 1ull));
        AddEntry(timesKept_, timesInUse_, TimeKey(record.time) << 32 | 1);
        const std::size_t bit = TimeBit(record.time);
        timeBits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    inOrder_ = false;
    recordsInOrder_ = 0;
}

bool MergeFilter::KeepRecord(const TlmRecord& record, std::int32_t slot, const RecordTable& table) {
    if (inOrder_ && slot == recordsInOrder_ + 1 && record.time > latestTime_) {
        ++recordsInOrder_;
        earliestTime_ = std::min(earliestTime_, record.time);
        latestTime_ = record.time;
        return true;
    }
    if (inOrder_) {
        EnterRecordsInOrder(table);
    }
    if (HoldsRecord(record, table)) {
        ++recordsDropped_;
        return false;
    }
    AddEntry(recordsKept_, recordsInUse_,
             (RecordHash(record) >> 32) << 32 | (static_cast<std::uint32_t>(slot) + 1ull));
    if (MayHoldTime(record.time) && KeepsTime(record.time)) {
        ++conflicts_;
    } else {
        AddEntry(timesKept_, timesInUse_, TimeKey(record.time) << 32 | 1);
    }
    const std::size_t bit = TimeBit(record.time);
    timeBits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    earliestTime_ = std::min(earliestTime_, record.time);
    latestTime_ = std::max(latestTime_, record.time);
    return true;
}

bool MergeFilter::HoldsRecord(const TlmRecord& record, const RecordTable& table) {
    if (inOrder_) {
        if (!MayHoldTimesIn(record.time, record.time)) {
            return false;
        }
        EnterRecordsInOrder(table);
    }
    // Most samples are new: no record of their time, and no need to hash their values.
    if (!MayHoldTime(record.time) || !KeepsTime(record.time)) {
        return false;
    }
    const std::uint64_t tag = RecordHash(record) >> 32;
    const std::size_t mask = recordsKept_.size() - 1;
    for (std::size_t at = EntryHome(tag, recordsKept_); recordsKept_[at] != 0;
         at = (at + 1) & mask) {
        if (recordsKept_[at] >> 32 == tag &&
            SameSample(table.Slot(static_cast<std::int32_t>((recordsKept_[at] & kIndexBits) - 1)),
                       record)) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint32_t> MergeFilter::AddLog(std::shared_ptr<ReadableFile> log) {
    if (frameMemory_ != kRememberAllFrames || log == nullptr || !log->IsOpen()) {
        return std::nullopt;
    }
    if (const std::optional<FileStatus> status = log->Status()) {
        ReserveSlots(status->size);
    }
    if (logs_.size() >= kLogsKeptOpen) {
        return std::nullopt;
    }
    logs_.push_back(std::move(log));
    return static_cast<std::uint32_t>(logs_.size() - 1);
}

std::uint64_t MergeFilter::CopyBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > pieceLeft_) {
        const std::size_t size = std::max(bytes.size(), kBytePieceSize);
        bytePieces_.reserve(bytePieces_.size() + 1);
        bytePieces_.emplace_back(size);
        pieceUsed_ = 0;
        pieceLeft_ = size;
    }
    if (!bytes.empty()) {
        std::memcpy(bytePieces_.back().Data() + pieceUsed_, bytes.data(), bytes.size());
    }
    // The piece's number and the offset in it (a frame, and so a piece's use, is below 4 GiB).
    const std::uint64_t where = (bytePieces_.size() - 1) << 32 | pieceUsed_;
    pieceUsed_ += bytes.size();
    pieceLeft_ -= bytes.size();
    return where;
}

bool MergeFilter::LogHolds(std::uint32_t log, std::uint64_t offset,
                           std::span<const std::uint8_t> bytes, bool ahead) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint64_t at = offset + done;
        LogWindow* window = nullptr;
        for (LogWindow& candidate : windows_) {
            if (candidate.log == log && candidate.start <= at &&
                at < candidate.start + candidate.length) {
                window = &candidate;
                break;
            }
        }
        if (window == nullptr) {
            window = &*std::min_element(
                windows_.begin(), windows_.end(),
                [](const LogWindow& a, const LogWindow& b) { return a.lastUse < b.lastUse; });
            if (window->bytes == nullptr) {
                window->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize);
            }
            window->log = kCopied;
            // A frame met out of order is read alone; one of a run, with those that follow it.
            const std::size_t want = ahead ? kWindowSize
                                           : static_cast<std::size_t>(std::min<std::uint64_t>(
                                                 bytes.size() - done, kWindowSize));
            const std::ptrdiff_t got = logs_[log]->ReadAt(at, window->bytes.get(), want);
            if (got <= 0) {
                // The log shrank or cannot be read now: its frame cannot be told the same.
                return false;
            }
            window->log = log;
            window->start = at;
            window->length = static_cast<std::size_t>(got);
        }
        window->lastUse = ++windowUses_;
        const std::size_t run =
            std::min<std::uint64_t>(bytes.size() - done, window->start + window->length - at);
        if (std::memcmp(window->bytes.get() + (at - window->start), bytes.data() + done, run) !=
            0) {
            return false;
        }
        done += run;
    }
    return true;
}

bool MergeFilter::Holds(std::size_t index, std::span<const std::uint8_t> bytes, bool ahead) {
    const StoredFrame& frame = Frame(index);
    if (frame.Length() != bytes.size()) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    if (const std::uint8_t* const copy = CopyOf(frame)) {
        return std::memcmp(copy, bytes.data(), bytes.size()) == 0;
    }
    return LogHolds(frame.Log(), frame.where, bytes, ahead);
}

const std::uint8_t* MergeFilter::CopyOf(const StoredFrame& frame) const {
    switch (frame.Log()) {
    case kCopied:
        return bytePieces_[frame.where >> 32].Data() + (frame.where & kIndexBits);
    case kRingCopy:
        return ringBytes_[frame.where].data();
    case kInline:
        return reinterpret_cast<const std::uint8_t*>(&frame.where);
    default:
        return nullptr;
    }
}

void MergeFilter::ReserveSlots(std::uint64_t logBytes) {
    const std::uint64_t frames = frameCount_ + logBytes / kLogBytesPerFrame;
    std::size_t size = std::max(kFirstSlots, slots_.Size());
    while (size < kMostSlotsReserved && 4 * frames > 3 * size) {
        size *= 4;
    }
    if (size > slots_.Size()) {
        ResizeSlots(size);
    }
}

void MergeFilter::InsertSlot(std::size_t index, std::uint64_t hash) {
    if (4 * (slotsInUse_ + 1) > 3 * slots_.Size()) {
        GrowSlots();
    }
    PlaceSlot(Tag(hash) << 32 | (index + 1));
    ++slotsInUse_;
}

void MergeFilter::PlaceSlot(std::uint64_t slot) {
    const std::size_t mask = slots_.Size() - 1;
    std::size_t at = Home(slot >> 32, slots_.Size());
    while (slots_[at] != 0) {
        at = (at + 1) & mask;
    }
    slots_[at] = slot;
}

void MergeFilter::GrowSlots() {
    // Four times as many while they are few: growing costs a pass over every slot and fresh pages
    // for the new ones, so it is done seldom, and the slots are mostly far from full, which keeps
    // look-ups short. Beyond that twice as many, so that a slot costs a frame at most 24 bytes
    // (millions of distinct short frames).
    const std::size_t size = slots_.Size();
    ResizeSlots(std::max(kFirstSlots, size < kMostSlotsReserved ? 4 * size : 2 * size));
}

void MergeFilter::ResizeSlots(std::size_t size) {
    ZeroedLargeArray<std::uint64_t> old(size);
    old.Swap(slots_);
    for (std::size_t at = 0; at < old.Size(); ++at) {
        if (old[at] != 0) {
            PlaceSlot(old[at]);
        }
    }
}

void MergeFilter::EraseSlot(std::size_t index) {
    const std::size_t mask = slots_.Size() - 1;
    std::size_t hole = Home(Frame(index).tag, slots_.Size());
    while ((slots_[hole] & kIndexBits) != index + 1) {
        hole = (hole + 1) & mask;
    }
    // Entries after the hole that would no longer be found move back into it.
    for (std::size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
        const std::size_t home = Home(slots_[next] >> 32, slots_.Size());
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = 0;
    --slotsInUse_;
}

std::size_t MergeFilter::NewFrameIndex() {
    if (frameCount_ == frameMemory_) {
        // The ring is full: the oldest frame is forgotten and its entry taken.
        const std::size_t index = oldestFrame_;
        EraseSlot(index);
        oldestFrame_ = (oldestFrame_ + 1) % frameMemory_;
        return index;
    }
    const std::size_t index = frameCount_++;
    if ((index >> kFramePieceLog2) >= framePieces_.size()) {
        framePieces_.emplace_back(kFramePieceSize);
    }
    return index;
}

const std::uint8_t* MergeFilter::BytesAtHand(const StoredFrame& frame) {
    if (const std::uint8_t* const copy = CopyOf(frame)) {
        return copy;
    }
    for (LogWindow& window : windows_) {
        if (window.log == frame.Log() && window.start <= frame.where &&
            frame.where + frame.Length() <= window.start + window.length) {
            window.lastUse = ++windowUses_;
            return window.bytes.get() + (frame.where - window.start);
        }
    }
    return nullptr;
}

std::size_t MergeFilter::FrameMemoryInUse() const {
    std::size_t bytes = framePieces_.size() * kFramePieceSize * sizeof(StoredFrame) +
                        slots_.Size() * sizeof(std::uint64_t);
    for (const ZeroedLargeArray<std::uint8_t>& piece : bytePieces_) {
        bytes += piece.Size();
    }
    for (const std::vector<std::uint8_t>& copy : ringBytes_) {
        bytes += sizeof(std::vector<std::uint8_t>) + copy.capacity();
    }
    return bytes;
}

void MergeFilter::PrefetchPlace(std::uint64_t hash) const {
    // Within a run of repeats the frames to come are most likely compared without a look-up.
    if (!slots_.Empty() && !expected_) {
        __builtin_prefetch(&slots_[Home(Tag(hash), slots_.Size())]);
    }
}

void MergeFilter::Prefetch(std::span<const std::uint8_t> content,
                           std::optional<std::uint64_t> hash) {
    prefetched_ = nullptr;
    // A repeat that KeepFrame compares first, when its twin's bytes are at hand, needs no hash.
    for (const std::optional<std::size_t>& candidate : {expected_, alsoExpected_}) {
        if (candidate) {
            const StoredFrame& frame = Frame(*candidate);
            if (frame.Length() + std::size_t{1} == content.size() &&
                BytesAtHand(frame) != nullptr) {
                return;
            }
        }
    }
    prefetched_ = content.data();
    prefetchedSize_ = content.size();
    if (hash) {
        // Its place was fetched when the frames before it were met.
        prefetchedHash_ = *hash;
        return;
    }
    prefetchedHash_ = frameHash_(content.empty() ? content : content.subspan(1));
    PrefetchPlace(prefetchedHash_);
}

bool MergeFilter::KeepFrame(std::span<const std::uint8_t> content,
                            const std::optional<FramePlace>& place) {
    const auto bytes = content.empty() ? content : content.subspan(1);
    const bool rememberAll = frameMemory_ == kRememberAllFrames;
    const auto after = [&](std::size_t index) -> std::optional<std::size_t> {
        return rememberAll && index + 1 < frameCount_ ? std::optional(index + 1) : std::nullopt;
    };
    const bool hashed = content.data() == prefetched_ && content.size() == prefetchedSize_;
    prefetched_ = nullptr;
    std::optional<std::uint64_t> knownHash;
    if (hashed) {
        knownHash = prefetchedHash_;
    }
    const auto hashOf = [&] {
        if (!knownHash) {
            knownHash = frameHash_(bytes);
        }
        return *knownHash;
    };
    // The frames that followed the last repeats are compared first, without a look-up: straight
    // from memory when their twins' bytes are at hand, else after the hash, read back ahead.
    for (std::optional<std::size_t>* const candidate : {&expected_, &alsoExpected_}) {
        if (!*candidate) {
            continue;
        }
        const StoredFrame& frame = Frame(**candidate);
        if (frame.Length() != bytes.size()) {
            continue;
        }
        const std::uint8_t* const twin = BytesAtHand(frame);
        if (twin != nullptr ? bytes.empty() || std::memcmp(twin, bytes.data(), bytes.size()) == 0
                            : frame.tag == Tag(hashOf()) && Holds(**candidate, bytes, true)) {
            const std::size_t index = **candidate;
            if (candidate == &alsoExpected_) {
                alsoExpected_ = expected_;
            }
            expected_ = after(index);
            ++framesDropped_;
            return false;
        }
    }
    const std::uint64_t hash = hashOf();
    if (!slots_.Empty()) {
        const std::size_t mask = slots_.Size() - 1;
        for (std::size_t at = Home(Tag(hash), slots_.Size()); slots_[at] != 0;
             at = (at + 1) & mask) {
            if ((slots_[at] >> 32) != Tag(hash)) {
                continue;
            }
            // The slot holds the upper half of the frame's hash; the bytes tell the rest.
            const std::size_t index = (slots_[at] & kIndexBits) - 1;
            if (Holds(index, bytes, false)) {
                // A repeat met out of order (a frame repeated within a log, say) leaves the run
                // it broke expected too.
                (expected_ ? alsoExpected_ : expected_) = after(index);
                ++framesDropped_;
                return false;
            }
        }
    }
    expected_.reset();
    alsoExpected_.reset();
    if (bytes.size() > kLongestRemembered || (rememberAll && frameCount_ >= kMostFrames)) {
        return true; // beyond what an entry can say: listed, never remembered
    }
    const std::size_t index = NewFrameIndex();
    StoredFrame& frame = Frame(index);
    frame.tag = static_cast<std::uint32_t>(Tag(hash));
    std::uint32_t log = kInline;
    if (bytes.size() <= sizeof frame.where) {
        frame.where = 0;
        if (!bytes.empty()) {
            std::memcpy(&frame.where, bytes.data(), bytes.size());
        }
    } else if (rememberAll && place && place->log < logs_.size() && bytes.size() >= kCopiedBelow) {
        log = place->log;
        frame.where = place->offset + 1; // past the command byte
    } else if (rememberAll) {
        log = kCopied;
        frame.where = CopyBytes(bytes);
    } else {
        if (index >= ringBytes_.size()) {
            ringBytes_.resize(index + 1);
        }
        ringBytes_[index].assign(bytes.begin(), bytes.end());
        log = kRingCopy;
        frame.where = index;
    }
    frame.lengthAndLog = static_cast<std::uint32_t>(bytes.size()) << 8 | log;
    InsertSlot(index, hash);
    return true;
}

} // namespace tarvolin
