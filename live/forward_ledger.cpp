#include "live/forward_ledger.h"

#include "live/forward_ledger_name.h"
#include "live/sids_request.h"
#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "platform/user_folders.h"
#include "platform/utf8_path.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace tarvolin {
namespace {

constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
// Longer than any line of the first form (the time and a frame of the reader's limit in hex).
constexpr std::size_t kLongestLine = std::size_t{256} << 10;

std::optional<int> Digits(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// "2024-09-05T06:24:24.123Z" as milliseconds since 1970.
std::optional<std::int64_t> IsoUtcMs(std::string_view text) {
    using namespace std::chrono;
    constexpr std::string_view kForm = "0000-00-00T00:00:00.000Z";
    if (text.size() != kForm.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        if (kForm[i] != '0' && text[i] != kForm[i]) {
            return std::nullopt;
        }
    }
    const auto yearValue = Digits(text.substr(0, 4));
    const auto monthValue = Digits(text.substr(5, 2));
    const auto dayValue = Digits(text.substr(8, 2));
    const auto hour = Digits(text.substr(11, 2));
    const auto minute = Digits(text.substr(14, 2));
    const auto second = Digits(text.substr(17, 2));
    const auto millisecond = Digits(text.substr(20, 3));
    if (!yearValue || !monthValue || !dayValue || !hour || !minute || !second || !millisecond ||
        *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const year_month_day date{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                              day{static_cast<unsigned>(*dayValue)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    const auto time = sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second} +
                      milliseconds{*millisecond};
    return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return std::nullopt;
}

// A line as the ledger was first written, the reception time and the frame in hex
// ("2024-09-05T06:24:24.123Z 86A240…"): the frame it names.
std::optional<ReceivedFrame> FrameOfFirstFormLine(std::string_view line) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    const auto receivedMs = IsoUtcMs(line.substr(0, blank));
    const std::string_view hex = line.substr(blank + 1);
    if (!receivedMs || hex.size() % 2 != 0) {
        return std::nullopt;
    }
    ReceivedFrame frame;
    frame.receivedMs = *receivedMs;
    frame.bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto high = HexDigit(hex[i]);
        const auto low = HexDigit(hex[i + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        frame.bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    }
    return frame;
}

} // namespace

ForwardLedger::ForwardLedger(std::string path, std::vector<std::string> alsoHonoured)
    : path_(std::move(path)) {
    files_.push_back(LedgerFile{path_, 0, {}});
    for (std::string& other : alsoHonoured) {
        files_.push_back(LedgerFile{std::move(other), 0, {}});
    }
    Refresh();
}

ForwardLedger::~ForwardLedger() = default;

std::unique_ptr<ForwardLedger> ForwardLedger::ForServer(const std::string& url) {
    return std::make_unique<ForwardLedger>(UserStateFolder() + "/tarvolin/forwarded/" +
                                               ForwardLedgerName(url),
                                           std::vector<std::string>{EarlierVersionsPath()});
}

std::string ForwardLedger::EarlierVersionsPath() {
    return UserStateFolder() + "/tarvolin/forwarded-frames";
}

void ForwardLedger::Refresh() {
    error_.clear();
    for (LedgerFile& file : files_) {
        if (!Read(file)) {
            return;
        }
    }
}

bool ForwardLedger::Contains(const std::string& key) const {
    const auto parsed = ForwardKeySet::Parse(key);
    return parsed && keys_.Contains(*parsed);
}

bool ForwardLedger::Read(LedgerFile& ledgerFile) {
    const bool own = &ledgerFile == &files_.front();
    const auto fail = [&](const std::string& why) {
        error_ = ledgerFile.path + " could not be read: " + why;
        return false;
    };
    ReadableFile file(ledgerFile.path);
    if (!file.IsOpen()) {
        std::error_code ignored;
        if (!std::filesystem::exists(
                std::filesystem::symlink_status(PathFromUtf8(ledgerFile.path), ignored))) {
            return true; // no ledger yet: nothing sent
        }
        return fail(file.Error());
    }
    // Opening never waits, and a FIFO or a folder is said as such: it would block or abort.
    const auto status = file.Status();
    if (!status) {
        return fail(file.Error());
    }
    if (status->kind != FileKind::Regular) {
        return fail(status->kind == FileKind::Folder
                        ? "it is a folder"
                        : "it is not a regular file (a FIFO or a device, say)");
    }
    if (status->size < ledgerFile.readBytes || !(status->id == ledgerFile.id)) {
        // Replaced, by a compaction say: read whole again.
        ledgerFile.readBytes = 0;
        ledgerFile.id = status->id;
        if (own) {
            ownBytes_ = 0;
            ownKeyBytes_ = 0;
        }
    }
    keys_.Reserve(keys_.Size() + (status->size - ledgerFile.readBytes) / (kKeyLength + 1));
    const bool whole = ledgerFile.readBytes == 0;
    std::vector<std::uint8_t> piece(kReadPiece);
    std::string partLine;
    std::uint64_t at = ledgerFile.readBytes;
    while (at < status->size) {
        const std::ptrdiff_t got = file.ReadAt(at, piece.data(), piece.size());
        if (got < 0) {
            return fail(LastSystemError());
        }
        if (got == 0) {
            break; // cut short meanwhile: what was read counts
        }
        at += static_cast<std::uint64_t>(got);
        const std::string_view text(reinterpret_cast<const char*>(piece.data()),
                                    static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string_view::npos;
             start = end + 1, end = text.find('\n', start)) {
            if (partLine.empty()) {
                Take(text.substr(start, end - start), own);
            } else {
                partLine.append(text.substr(start, end - start));
                Take(partLine, own);
                partLine.clear();
            }
            ledgerFile.readBytes = at - text.size() + end + 1;
        }
        // A line of the first form is a frame in hex: a few kilobytes at most. Longer is no line
        // of a ledger, and is not kept whole.
        if (partLine.size() < kLongestLine) {
            partLine.append(text.substr(start, kLongestLine));
        }
    }
    // Whole lines only: one that another program is still writing is read next time. The last
    // line of a ledger that is read whole counts even without its end.
    if (whole && !partLine.empty() && at == status->size) {
        Take(partLine, own);
        ledgerFile.readBytes = at;
    }
    return true;
}

void ForwardLedger::Take(std::string_view line, bool own) {
    if (own) {
        ownBytes_ += line.size() + 1;
    }
    if (const auto key = ForwardKeySet::Parse(line)) {
        if (keys_.Insert(*key) && own) {
            ownKeyBytes_ += line.size() + 1;
        }
    } else if (const auto frame = FrameOfFirstFormLine(line)) {
        keys_.Insert(*ForwardKeySet::Parse(ForwardKey(*frame)));
    }
    // Any other line (one cut short by a full disk, say) names no frame.
}

bool ForwardLedger::CompactionDue() const {
    const std::uint64_t idle = ownBytes_ - ownKeyBytes_;
    return idle >= kCompactAtIdleBytes && idle * 4 >= ownBytes_;
}

bool ForwardLedger::Compact() {
    // The own file alone, each of its keys once: the ledger of earlier versions is not copied.
    const ForwardLedger own(path_);
    if (!own.Loaded()) {
        error_ = own.Error();
        return false;
    }
    AtomicFileWriter writer(path_);
    std::string text;
    bool written = true;
    own.keys_.ForEach([&](ForwardKeySet::Key key) {
        text += ForwardKeySet::Text(key);
        text += '\n';
        if (text.size() >= kReadPiece) {
            written = written && writer.Write(text);
            text.clear();
        }
    });
    if (!written || !writer.Write(text) || !writer.Commit()) {
        error_ = path_ + " could not be rewritten: " + writer.Error();
        return false;
    }
    // What is now in the file has been taken in: it is read again only from its end on.
    files_.front().readBytes = own.keys_.Size() * (kKeyLength + 1);
    files_.front().id = FileIdOf(path_).value_or(FileId{});
    ownBytes_ = files_.front().readBytes;
    ownKeyBytes_ = ownBytes_;
    return true;
}

ForwardLedger::Opening ForwardLedger::Open(const std::string& programName) {
    if (IsOpen()) {
        return Opening::Open;
    }
    // Each step names its own failure: a folder that cannot be made is not reported as a file
    // that is missing.
    const std::filesystem::path folder = PathFromUtf8(path_).parent_path();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        return FailOpening(Utf8FromPath(folder) + " could not be made: " + made.message());
    }
    switch (lock_.TryLock(path_ + ".lock", programName)) {
    case FileLock::Outcome::Taken:
        break;
    case FileLock::Outcome::Held:
        return Opening::Held;
    case FileLock::Outcome::Failed:
        return FailOpening(path_ + ".lock could not be written: " + lock_.Error());
    }
    auto file = std::make_unique<AppendableFile>(path_);
    if (!file->IsOpen()) {
        return FailOpening(path_ + " could not be written: " + file->Error());
    }
    const std::optional<bool> midLine = file->EndsMidLine();
    if (!midLine) {
        return FailOpening(path_ + " could not be read: " + file->Error());
    }
    if (*midLine && !file->Append("\n")) {
        return FailOpening(path_ + " could not be written: " + file->Error());
    }
    Refresh();
    if (!Loaded()) {
        return FailOpening(error_);
    }
    if (CompactionDue()) {
        // Appends go to the file that replaces it. One that cannot be rewritten (a full disk,
        // say) serves as it is.
        file.reset();
        if (!Compact()) {
            error_.clear();
        }
        file = std::make_unique<AppendableFile>(path_);
        if (!file->IsOpen()) {
            return FailOpening(path_ + " could not be written: " + file->Error());
        }
    }
    file_ = std::move(file);
    return Opening::Open;
}

ForwardLedger::Opening ForwardLedger::FailOpening(std::string error) {
    lock_.Unlock();
    error_ = std::move(error);
    return Opening::Failed;
}

bool ForwardLedger::Add(const std::string& key) {
    if (!IsOpen()) {
        error_ = path_ + " could not be written: it is not open";
        return false;
    }
    const auto parsed = ForwardKeySet::Parse(key);
    if (!parsed) {
        error_ = path_ + " could not be written: \"" + key + "\" is no key";
        return false;
    }
    if (!file_->Append(key + "\n")) {
        error_ = path_ + " could not be written: " + file_->Error();
        return false;
    }
    // Only this program appends while it holds the lock: the line need not be read back.
    if (keys_.Insert(*parsed)) {
        ownKeyBytes_ += key.size() + 1;
    }
    ownBytes_ += key.size() + 1;
    files_.front().readBytes += key.size() + 1;
    return true;
}

void ForwardLedger::Close() {
    file_.reset();
    lock_.Unlock();
}

} // namespace tarvolin
