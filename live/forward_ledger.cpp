#include "live/forward_ledger.h"

#include "live/sids_request.h"
#include "platform/atomic_file.h"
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

// Whether an append starts a line of its own: the file is missing, empty or ends with one.
bool EndsWithNewline(const std::string& path) {
    std::ifstream file(PathFromUtf8(path), std::ios::binary | std::ios::ate);
    if (!file || file.tellg() <= 0) {
        return true;
    }
    file.seekg(-1, std::ios::end);
    char last = '\n';
    file.get(last);
    return last == '\n';
}

} // namespace

ForwardLedger::ForwardLedger(std::string path) : path_(std::move(path)) {
    Refresh();
}

void ForwardLedger::Refresh() {
    std::ifstream file(PathFromUtf8(path_), std::ios::binary | std::ios::ate);
    if (!file) {
        error_ = errno == ENOENT ? "" : path_ + " could not be read: " + std::strerror(errno);
        return;
    }
    const auto size = static_cast<std::uint64_t>(file.tellg());
    if (size < readBytes_) {
        readBytes_ = 0; // replaced by a shorter file: read it whole
    }
    file.seekg(static_cast<std::streamoff>(readBytes_));
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        error_ = path_ + " could not be read: " + std::strerror(errno);
        return;
    }
    error_.clear();
    const bool wholeFile = readBytes_ == 0;
    std::vector<std::string> inOrder;
    bool firstForm = false;
    std::size_t start = 0;
    // Whole lines only: one that another program is still writing is read next time.
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        const std::string_view line = std::string_view(text).substr(start, end - start);
        std::string key;
        if (IsKey(line)) {
            key = line;
        } else if (const auto frame = FrameOfFirstFormLine(line)) {
            key = ForwardKey(*frame);
            firstForm = true;
        } else {
            continue; // a line cut short by a full disk, say: it names no frame
        }
        keys_.insert(key);
        inOrder.push_back(std::move(key));
    }
    if (wholeFile && start < text.size()) {
        // The last line of a ledger that is read whole counts even without its end.
        const std::string_view line = std::string_view(text).substr(start);
        if (IsKey(line)) {
            keys_.emplace(line);
            inOrder.emplace_back(line);
        } else if (const auto frame = FrameOfFirstFormLine(line)) {
            keys_.insert(ForwardKey(*frame));
            inOrder.push_back(ForwardKey(*frame));
            firstForm = true;
        }
        start = text.size();
    }
    readBytes_ += start;
    if (wholeFile && firstForm) {
        std::vector<std::string> unique;
        std::unordered_set<std::string> seen;
        for (std::string& key : inOrder) {
            if (seen.insert(key).second) {
                unique.push_back(std::move(key));
            }
        }
        if (RewriteAsKeys(unique)) {
            readBytes_ = unique.size() * (kKeyLength + 1);
        }
    }
}

bool ForwardLedger::RewriteAsKeys(const std::vector<std::string>& keys) {
    std::string text;
    text.reserve(keys.size() * (kKeyLength + 1));
    for (const std::string& key : keys) {
        text.append(key).append("\n");
    }
    // When the file cannot be replaced, the keys in memory are right all the same, and the
    // next reading converts the old lines again.
    AtomicFileWriter writer(path_);
    return writer.Write(text) && writer.Commit();
}

bool ForwardLedger::Add(const std::string& key) {
    std::error_code ignored;
    std::filesystem::create_directories(PathFromUtf8(path_).parent_path(), ignored);
    // A line that an earlier append left without its end (a full disk) is ended first, so the
    // new key is not glued to it.
    const std::string line = (EndsWithNewline(path_) ? "" : "\n") + key + "\n";
    if (const std::string reason = AppendAndSync(path_, line); !reason.empty()) {
        error_ = path_ + " could not be written: " + reason;
        return false;
    }
    keys_.insert(key);
    return true;
}

std::string ForwardLedger::DefaultPath() {
    return UserStateFolder() + "/tarvolin/forwarded-frames";
}

} // namespace tarvolin
