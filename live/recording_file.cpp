/*
 * Opens, checks and appends to the KISS log that a live session records into. Open refuses
 * anything that is not a regular file before opening it. CheckAndCutBack then reads the whole log
 * through KissLogEnd to judge its shape, cuts an unfinished end back to the last whole frame, and
 * notes what it did. Append writes one batch of pieces and cuts off any half-written piece. Close
 * syncs, then closes.
 */
#include "live/recording_file.h"

#include "core/kiss_bytes.h"
#include "core/kiss_log_end.h"
#include "core/live_decoder.h"
#include "core/log_file.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvolin {
namespace {

namespace fs = std::filesystem;

// Why a path that exists cannot take a recording, by what it is; empty for a regular file or
// a path that names nothing yet.
std::string NotARegularFile(const fs::path& path) {
    // fs::status follows a symbolic link, so a link is judged by its target; an error or a missing
    // path gives no reason here.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status) || fs::is_regular_file(status)) {
        return {};
    }
    switch (status.type()) {
    case fs::file_type::directory:
        return "it is a folder";
    case fs::file_type::fifo:
        return "it is a FIFO (a named pipe), not a regular file";
    case fs::file_type::block:
    case fs::file_type::character:
        return "it is a device, not a regular file";
    case fs::file_type::socket:
        return "it is a socket, not a regular file";
    default:
        return "it is not a regular file";
    }
}

std::string Bytes(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

} // namespace

bool RecordingFile::Open(const std::string& path, std::string& error) {
    notes_.clear();
    const fs::path where = PathFromUtf8(path);
    std::string reason = NotARegularFile(where);
    std::error_code linkError;
    // symlink_status does not follow the link, so this tells a link from its target; an error here
    // counts as no link.
    const bool link = fs::is_symlink(fs::symlink_status(where, linkError));
    if (reason.empty() && !file_.Open(path)) {
        reason = file_.Error();
    }
    // A file that fails the check is closed again, so a refused path is never left open.
    if (reason.empty() && !CheckAndCutBack(path, reason)) {
        file_.Close();
    }
    if (!reason.empty()) {
        error = path + " cannot be opened for recording: " + reason;
        return false;
    }
    if (link) {
        std::error_code targetError;
        // When the target cannot be resolved, the note says "its target" instead of a path; it
        // goes before any cut-off note.
        const fs::path target = fs::weakly_canonical(where, targetError);
        notes_.insert(notes_.begin(),
                      "recording into " +
                          (targetError ? std::string("its target") : Utf8FromPath(target)) + " (" +
                          path + " is a symbolic link to it)");
    }
    path_ = path;
    return true;
}

bool RecordingFile::CheckAndCutBack(const std::string& path, std::string& reason) {
    const auto size = file_.Size();
    if (!size) {
        reason = file_.Error();
        return false;
    }
    if (*size == 0) {
        return true;
    }
    // The whole log is read once, as the reader would, to find where its last frame ends.
    std::vector<std::uint8_t> piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(*size, kLogPieceSize)));
    KissLogEnd end;
    bool firstPiece = true;
    std::uint8_t firstByte = 0;
    // end.Size() counts the bytes fed so far and serves as the next read offset; a read of 0
    // before the size taken above means the file shrank meanwhile.
    while (end.Size() < *size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), *size - end.Size()));
        const std::ptrdiff_t got = file_.ReadAt(end.Size(), {piece.data(), want});
        if (got <= 0) {
            reason = "it could not be read: " + (got < 0 ? file_.Error() : "it shrank");
            return false;
        }
        const std::span<const std::uint8_t> read(piece.data(), static_cast<std::size_t>(got));
        // Only the first piece is checked for its shape; its first byte is kept for the FEND
        // check, which waits until the cut is known.
        if (firstPiece) {
            firstPiece = false;
            firstByte = read[0];
            const LogShape shape =
                LogShapeOf({reinterpret_cast<const char*>(read.data()), read.size()});
            if (shape.format == LogFormat::FrameFile) {
                reason = "it is a frame file, not a KISS log";
                return false;
            }
            if (shape.format == LogFormat::HexFile) {
                reason = "it is a HEX file, not a KISS log";
                return false;
            }
            if (shape.textReadAsKiss) {
                reason = "it is text, not a KISS log";
                return false;
            }
        }
        end.Feed(read);
    }
    const std::uint64_t wholeEnd = end.WholeFramesEnd();
    // max keeps the subtraction from wrapping: wholeEnd 900 with DataEnd 960 gives 60 bytes of
    // data after the last whole frame, and DataEnd 850 gives 0.
    const std::uint64_t dataAfter = std::max(end.DataEnd(), wholeEnd) - wholeEnd;
    const char* cut = nullptr;
    if (wholeEnd < *size) {
        // Only what a write cut short can leave is cut off: a part of one piece of the
        // recording (an unfinished frame, from its FEND on), and the zeros a power cut may put
        // where the last writes should be.
        if (end.EndsInOpenFrame() && dataAfter <= LiveDecoder::kMaxRecordingPiece) {
            cut = "an unfinished frame";
        } else if (dataAfter == 0) {
            cut = "zero bytes after its last whole frame";
        } else {
            reason = "it ends in " + Bytes(*size - wholeEnd) +
                     " that are no whole frame, more than a recording cut short leaves";
            return false;
        }
    }
    // kept is whether any bytes stay after the cut, so a file cut back to nothing, such as one
    // holding only zeros, needs no leading FEND.
    const bool kept = (cut == nullptr ? *size : wholeEnd) > 0;
    if (kept && firstByte != kFend) {
        reason = "it is not a KISS log (it does not begin with a FEND, C0)";
        return false;
    }
    if (cut == nullptr) {
        return true;
    }
    if (!file_.Truncate(wholeEnd) || !file_.Sync()) {
        reason = "its unfinished end could not be cut off: " + file_.Error();
        return false;
    }
    notes_.push_back("cut " + Bytes(*size - wholeEnd) + " off the end of " + path + ": " + cut +
                     ", left when the last recording into it was cut short (by a crash or a "
                     "power cut); the recording goes on after its last whole frame");
    return true;
}

std::size_t RecordingFile::Append(std::span<const std::uint8_t> pieces,
                                  std::span<const std::size_t> ends, std::string& error) {
    std::string reason;
    std::size_t written = 0;
    // Write may write short, so it is called again on the rest until every byte is in or a call
    // writes nothing.
    while (written < pieces.size()) {
        const std::span<const std::uint8_t> rest = pieces.subspan(written);
        const std::ptrdiff_t count = write_ ? write_(file_, rest) : file_.Write(rest);
        if (count <= 0) {
            reason = count < 0 && !file_.Error().empty() ? file_.Error()
                                                         : "the file takes no more bytes";
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (reason.empty()) {
        return ends.size();
    }
    error = "recording to " + path_ + " failed: " + reason;
    // The pieces written whole stay; the part of the next one ends the file: cut off, it leaves
    // the file as it was before that piece.
    const auto whole = static_cast<std::size_t>(
        std::upper_bound(ends.begin(), ends.end(), written) - ends.begin());
    // whole counts the ends at or below written: ends {40, 100, 160} and written 130 give whole 2
    // and part 30, the start of the third piece to cut off; written 100 gives part 0, nothing to
    // cut.
    const std::size_t part = written - (whole == 0 ? 0 : ends[whole - 1]);
    const auto size = part > 0 ? file_.Size() : std::nullopt;
    // The cut is made from the file's current size; if that size cannot be read, is smaller than
    // the part, or truncation fails, the half frame stays for Open to cut off next time.
    if (part > 0 && (!size || *size < part || !file_.Truncate(*size - part))) {
        error += "; it ends in part of a frame, which the next recording into it cuts off";
    }
    return whole;
}

bool RecordingFile::Close(std::string& error) {
    if (!file_.IsOpen()) {
        return true;
    }
    // Close runs even when Sync failed, so the file ends up closed either way; either failure is
    // reported.
    const bool synced = file_.Sync();
    const bool closed = file_.Close();
    if (!synced || !closed) {
        error = "the recording " + path_ + " may be incomplete on the disk: " + file_.Error();
        return false;
    }
    return true;
}

} // namespace tarvolin
