#include "core/log_file.h"

#include "core/kiss_reader.h"
#include "core/piece_scan.h"

#include "platform/file_access.h"
#include "platform/large_memory.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tarvolin {
namespace {

// Reads a file's first `size` bytes in pieces, a few pieces ahead on a thread of its own while the
// caller handles the piece before, so that reading and decoding share the machine's cores. A
// file of a few pieces is read on the caller's thread. Reads name their offsets, so the file's
// position is never shared.
class ReadAhead {
  public:
    struct Piece {
        std::span<const std::uint8_t> bytes;
        std::string error;               // why the reading stopped early; then bytes is empty
        const PieceScan* scan = nullptr; // when scanning
    };

    // With `scan`, pieces are scanned for KISS frames: each one when they are hashed with
    // `hash`, else those that the reading thread has time for (see ReadPiece).
    ReadAhead(ReadableFile& file, std::uint64_t size, bool scan, PieceScan::Hash hash)
        : file_(file), size_(size), scanning_(scan), hash_(hash) {
        if (size <= kLogPieceSize * kBuffers) {
            single_ = std::make_unique_for_overwrite<std::uint8_t[]>(kLogPieceSize);
            buffers_[0] = single_.get();
        } else {
            // One block on huge pages where the system has them: the reading thread writes these
            // few mebibytes over and over while the caller's reads them, and on small pages
            // their address translations cost a tenth of the time of a log read.
            block_.reset(static_cast<std::uint8_t*>(
                AllocateLargeMemory(kBuffers * kLogPieceSize, kHugePageSize)));
            if (block_ == nullptr) {
                throw std::bad_alloc();
            }
            for (std::size_t i = 0; i < kBuffers; ++i) {
                buffers_[i] = block_.get() + i * kLogPieceSize;
            }
            free_ = kBuffers;
            readingAhead_ = true;
            thread_ = std::thread([this] { ReadAll(); });
        }
    }
    ~ReadAhead() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece; the one handed on before may be overwritten from now on.
    Piece Next() {
        if (!thread_.joinable()) {
            Piece piece = ReadPiece(offset_, 0);
            offset_ += piece.bytes.size();
            return piece;
        }
        std::unique_lock lock(mutex_);
        if (handedOn_) {
            ++free_;
            changed_.notify_all();
        }
        changed_.wait(lock, [this] { return !filled_.empty(); });
        Piece piece = std::move(filled_.front());
        filled_.pop_front();
        handedOn_ = true;
        return piece;
    }

  private:
    static constexpr std::size_t kBuffers = 6;

    // A whole piece into buffer `buffer` (the last one may be shorter), scanned when asked, or
    // an error.
    Piece ReadPiece(std::uint64_t offset, std::size_t buffer) {
        Piece piece;
        std::uint8_t* const into = buffers_[buffer];
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size_ - offset, kLogPieceSize));
        std::size_t got = 0;
        while (got < want) {
            const std::ptrdiff_t read = file_.ReadAt(offset + got, into + got, want - got);
            if (read < 0) {
                piece.error = "reading stopped early: " + LastSystemError();
                return piece;
            }
            if (read == 0) {
                piece.error = "it shrank while it was read";
                return piece;
            }
            got += static_cast<std::size_t>(read);
        }
        piece.bytes = {into, got};
        if (offset == 0 && scanning_) {
            // A text log holds no KISS frames to look for; its first piece tells, as it does
            // where the pieces are handled.
            scanning_ =
                LogShapeOf({reinterpret_cast<const char*>(into), got}).format == LogFormat::Kiss;
        }
        if (scanning_ && (hash_ != nullptr || HandlerHasWork())) {
            try {
                ScanPiece(piece.bytes, hash_, scans_[buffer]);
                piece.scan = &scans_[buffer];
            } catch (const std::bad_alloc&) {
                // Unscanned, the piece's frames are looked for where they are handled.
            }
        }
        return piece;
    }

    // Whether the handling thread has a piece waiting, so that this one may be scanned for it
    // meanwhile. A piece it waits for goes unscanned: scanning spares it more than it costs
    // only while reading keeps ahead of it, which depends on how fast the machine copies.
    bool HandlerHasWork() {
        if (!readingAhead_) {
            return false;
        }
        const std::lock_guard lock(mutex_);
        return !filled_.empty();
    }

    void ReadAll() {
        std::uint64_t offset = 0;
        for (std::size_t next = 0; offset < size_; next = (next + 1) % kBuffers) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || free_ > 0; });
                if (stop_) {
                    return;
                }
                --free_;
            }
            Piece piece = ReadPiece(offset, next);
            offset += piece.bytes.size();
            const bool failed = !piece.error.empty();
            {
                const std::lock_guard lock(mutex_);
                filled_.push_back(std::move(piece));
            }
            changed_.notify_all();
            if (failed) {
                return;
            }
        }
    }

    ReadableFile& file_;
    const std::uint64_t size_;
    bool scanning_; // changed only where the first piece is read, before any other
    const PieceScan::Hash hash_;
    struct LargeMemoryFree {
        void operator()(std::uint8_t* memory) const { FreeLargeMemory(memory); }
    };
    std::unique_ptr<std::uint8_t[]> single_;               // for a log read on one thread
    std::unique_ptr<std::uint8_t, LargeMemoryFree> block_; // for the pieces read ahead
    std::array<std::uint8_t*, kBuffers> buffers_{};
    std::array<PieceScan, kBuffers> scans_;
    std::uint64_t offset_ = 0;  // read on the caller's thread
    bool readingAhead_ = false; // on a thread of its own
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> filled_;
    std::size_t free_ = 0;
    bool handedOn_ = false;
    bool stop_ = false;
};

} // namespace

namespace {

// A piece with the scan of it made on the reading thread, when one was asked for.
using ScannedPiece =
    std::function<void(std::span<const std::uint8_t> bytes, const PieceScan* scan)>;

LogReadResult ReadPieces(const std::string& path, const ScannedPiece& piece, bool scan,
                         PieceScan::Hash hash, const ReadProgress& progress,
                         const OpenedFile& opened) {
    LogReadResult result;
    // Opened without waiting, so a FIFO or a device cannot stall the reader before its type is
    // known; only regular files are read, and they never wait.
    const auto kept = std::make_shared<ReadableFile>(path);
    ReadableFile& file = *kept;
    if (!file.IsOpen()) {
        result.error = file.Error();
        return result;
    }
    const auto status = file.Status();
    if (!status) {
        result.error = file.Error();
        return result;
    }
    if (status->kind == FileKind::Folder) {
        result.error = "it is a folder, not a log file";
        return result;
    }
    if (status->kind != FileKind::Regular) {
        result.error = "it is not a regular file";
        return result;
    }
    result.opened = true;
    result.ok = true;
    result.file = status->id;
    if (opened) {
        opened(kept);
    }
    try {
        const std::uint64_t size = status->size;
        ReadAhead ahead(file, size, scan, hash);
        std::uint64_t done = 0;
        while (done < size) {
            const ReadAhead::Piece next = ahead.Next();
            if (!next.error.empty()) {
                result.error = next.error;
                result.ok = false;
                break;
            }
            piece(next.bytes, next.scan);
            done += next.bytes.size();
            if (progress && !progress(done, size)) {
                result.stopped = true;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // What was read before stays; the frame in hand is lost.
        result.error = "not enough memory";
        result.ok = false;
    }
    return result;
}

} // namespace

LogReadResult ReadFileInPieces(const std::string& path,
                               const std::function<void(std::span<const std::uint8_t>)>& piece,
                               const ReadProgress& progress, const OpenedFile& opened) {
    return ReadPieces(
        path, [&piece](std::span<const std::uint8_t> bytes, const PieceScan*) { piece(bytes); },
        false, nullptr, progress, opened);
}

namespace {

// Splits text into lines across pieces and hands each frame line to the handler; a line that
// holds no frame is counted.
class TextFrameReader {
  public:
    TextFrameReader(LogFormat format, FrameHandler& handler) : format_(format), handler_(handler) {}

    void Feed(std::span<const std::uint8_t> bytes) {
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (std::exchange(atStart_, false)) {
            text = WithoutByteOrderMark(text);
        }
        for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
            if (pending_.empty() && !tooLong_) {
                HandleLine(text.substr(0, end));
            } else {
                Append(text.substr(0, end));
                HandleLine(pending_);
                pending_.clear();
            }
            text.remove_prefix(end + 1);
        }
        Append(text);
    }

    void Finish() {
        if (!pending_.empty() || tooLong_) {
            HandleLine(pending_);
            pending_.clear();
        }
    }

  private:
    // The longest line that may hold a frame the reader takes: a HEX line's three characters a
    // byte and a little. A longer line is skipped without being kept.
    static constexpr std::size_t kMaxLineLength = 3 * kMaxKissFrameLength + 64;

    void Append(std::string_view part) {
        if (tooLong_ || part.size() > kMaxLineLength - pending_.size()) {
            tooLong_ = true;
            pending_.clear();
            return;
        }
        pending_.append(part);
    }

    void HandleLine(std::string_view line) {
        if (std::exchange(tooLong_, false) || line.size() > kMaxLineLength) {
            handler_.CountSkippedLine();
            return;
        }
        HandleFrameLine(line);
    }

    void HandleFrameLine(std::string_view line) {
        if (format_ == LogFormat::FrameFile) {
            std::int64_t receivedMs = 0;
            if (!DecodeFrameFileLine(line, bytes_, receivedMs)) {
                handler_.CountSkippedLine();
                return;
            }
            handler_.SetNextReceptionTime(receivedMs);
            handler_.HandleUnescaped(bytes_);
            return;
        }
        if (!DecodeHexFileLine(line, bytes_)) {
            handler_.CountSkippedLine();
            return;
        }
        handler_.SetNextReceptionTime(std::nullopt);
        handler_(bytes_);
    }

    LogFormat format_;
    FrameHandler& handler_;
    std::string pending_;
    std::vector<std::uint8_t> bytes_; // the line's frame, kept from line to line
    bool atStart_ = true;
    bool tooLong_ = false; // the line in hand is too long to hold a frame
};

// Whether a file's start is text (printable, tabs and line ends; UTF-8 never holds the byte
// C0 that starts a KISS frame).
bool IsText(std::string_view start) {
    return !start.empty() && std::none_of(start.begin(), start.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F ||
               byte == 0xC0;
    });
}

} // namespace

LogShape LogShapeOf(std::string_view start) {
    LogShape shape;
    shape.format = DetectLogFormat(start);
    shape.textReadAsKiss = shape.format == LogFormat::Kiss && IsText(start.substr(0, 4096));
    return shape;
}

LogReadResult ReadLog(const std::string& path, FrameHandler& handler,
                      const ReadProgress& progress) {
    std::optional<LogFormat> format;
    std::optional<KissStreamReader> kiss;
    std::optional<TextFrameReader> text;
    bool textAsKiss = false;
    // Merging needs each frame's hash: the pieces are hashed on the reading thread. Otherwise
    // it scans them when it has time.
    const PieceScan::Hash hash = handler.FrameHash();
    LogReadResult result = ReadPieces(
        path,
        [&](std::span<const std::uint8_t> piece, const PieceScan* scan) {
            if (!format) {
                const std::string_view start(reinterpret_cast<const char*>(piece.data()),
                                             piece.size());
                const LogShape shape = LogShapeOf(start);
                format = shape.format;
                textAsKiss = shape.textReadAsKiss;
                if (*format == LogFormat::Kiss) {
                    kiss.emplace(
                        [&handler, &kiss](std::span<const std::uint8_t> content) {
                            handler.FrameAt(kiss->FrameOffset(), content, kiss->FrameScanned());
                        },
                        kMaxKissFrameLength);
                } else {
                    text.emplace(*format, handler);
                }
            }
            if (kiss) {
                kiss->Feed(piece, scan);
            } else {
                text->Feed(piece);
            }
        },
        true, hash, progress,
        [&handler](const std::shared_ptr<ReadableFile>& file) { handler.LogOpened(file); });
    try {
        if (result.stopped) {
            // The frame still open is dropped.
        } else if (kiss) {
            if (const std::vector<std::uint8_t> cut = kiss->TakeCutShortFrame(); !cut.empty()) {
                handler.HandleCutShortFrame(cut);
            }
            kiss->Finish();
        } else if (text) {
            text->Finish();
        }
    } catch (const std::bad_alloc&) {
        result.error = "not enough memory";
        result.ok = false;
    }
    if (kiss) {
        handler.CountFramesTooLong(kiss->OversizedFrames());
    }
    result.format = format.value_or(LogFormat::Kiss);
    result.textReadAsKiss = textAsKiss;
    return result;
}

std::string NoFramesText(const LogReadResult& result) {
    if (result.textReadAsKiss) {
        return "no frames found: it is text, but its first line is neither a frame line "
               "(YYYY-MM-DD HH:MM:SS|HEX) nor a HEX line (C0 .. C0), so it was read as a KISS log";
    }
    return "no frames found";
}

} // namespace tarvolin
