#include "live/forward_ledger.h"

#include "live/forward_ledger_name.h"
#include "live/sids_request.h"
#include "platform/file_access.h"
#include "platform/user_folders.h"
#include "platform/utf8_path.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace tarvolin {
namespace {

constexpr std::size_t kKeyLength = 32;

bool IsKey(std::string_view line) {
    return line.size() == kKeyLength &&
           line.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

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
    files_.push_back({path_});
    for (std::string& other : alsoHonoured) {
        files_.push_back({std::move(other)});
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

bool ForwardLedger::Read(LedgerFile& ledgerFile) {
    std::ifstream file(PathFromUtf8(ledgerFile.path), std::ios::binary | std::ios::ate);
    if (!file) {
        if (errno == ENOENT) {
            return true;
        }
        error_ = ledgerFile.path + " could not be read: " + std::strerror(errno);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(file.tellg());
    if (size < ledgerFile.readBytes) {
        ledgerFile.readBytes = 0; // replaced by a shorter file: read it whole
    }
    file.seekg(static_cast<std::streamoff>(ledgerFile.readBytes));
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        error_ = ledgerFile.path + " could not be read: " + std::strerror(errno);
        return false;
    }
    const auto take = [this](std::string_view line) {
        if (IsKey(line)) {
            keys_.emplace(line);
        } else if (const auto frame = FrameOfFirstFormLine(line)) {
            keys_.insert(ForwardKey(*frame));
        }
        // Any other line (one cut short by a full disk, say) names no frame.
    };
    std::size_t start = 0;
    // Whole lines only: one that another program is still writing is read next time.
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        take(std::string_view(text).substr(start, end - start));
    }
    if (ledgerFile.readBytes == 0 && start < text.size()) {
        // The last line of a ledger that is read whole counts even without its end.
        take(std::string_view(text).substr(start));
        start = text.size();
    }
    ledgerFile.readBytes += start;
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
    if (!file_->Append(key + "\n")) {
        error_ = path_ + " could not be written: " + file_->Error();
        return false;
    }
    keys_.insert(key);
    return true;
}

void ForwardLedger::Close() {
    file_.reset();
    lock_.Unlock();
}

} // namespace tarvolin
