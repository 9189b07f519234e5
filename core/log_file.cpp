#include "core/log_file.h"

#include "core/kiss_reader.h"

#include "platform/file_access.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvolin {

LogReadResult ReadFileInPieces(const std::string& path,
                               const std::function<void(std::span<const std::uint8_t>)>& piece,
                               const ReadProgress& progress, const OpenedFile& opened) {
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
        constexpr std::size_t kChunk = kLogPieceSize;
        std::vector<std::uint8_t> buffer(kChunk);
        const std::uint64_t size = status->size;
        std::uint64_t left = size;
        while (left > 0) {
            const std::ptrdiff_t got = file.Read(
                buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
            if (got < 0) {
                result.error = "reading stopped early: " + file.Error();
                result.ok = false;
                break;
            }
            if (got == 0) {
                result.error = "it shrank while it was read";
                result.ok = false;
                break;
            }
            piece({buffer.data(), static_cast<std::size_t>(got)});
            left -= static_cast<std::uint64_t>(got);
            if (progress && !progress(size - left, size)) {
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
            if (pending_.empty()) {
                HandleLine(text.substr(0, end));
            } else {
                pending_.append(text.substr(0, end));
                HandleLine(pending_);
                pending_.clear();
            }
            text.remove_prefix(end + 1);
        }
        pending_.append(text);
    }

    void Finish() {
        if (!pending_.empty()) {
            HandleLine(pending_);
            pending_.clear();
        }
    }

  private:
    void HandleLine(std::string_view line) {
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
    LogReadResult result = ReadFileInPieces(
        path,
        [&](std::span<const std::uint8_t> piece) {
            if (!format) {
                const std::string_view start(reinterpret_cast<const char*>(piece.data()),
                                             piece.size());
                const LogShape shape = LogShapeOf(start);
                format = shape.format;
                textAsKiss = shape.textReadAsKiss;
                if (*format == LogFormat::Kiss) {
                    kiss.emplace([&handler, &kiss](std::span<const std::uint8_t> content) {
                        handler.FrameAt(kiss->FrameOffset(), content);
                    });
                } else {
                    text.emplace(*format, handler);
                }
            }
            if (kiss) {
                kiss->Feed(piece);
            } else {
                text->Feed(piece);
            }
        },
        progress,
        [&handler](const std::shared_ptr<ReadableFile>& file) { handler.LogOpened(file); });
    try {
        if (result.stopped) {
            // The frame still open is dropped.
        } else if (kiss) {
            kiss->Finish();
        } else if (text) {
            text->Finish();
        }
    } catch (const std::bad_alloc&) {
        result.error = "not enough memory";
        result.ok = false;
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
