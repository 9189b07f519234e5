/*
 * Writes a file through a hidden temporary one beside it, which mkstemp creates as ".name.XXXXXX"
 * in the target's folder and which rename puts in the target's place on Commit. Write gathers data
 * in a buffer of up to 1 MiB and hands it to WriteAll. Flush empties the buffer, and Commit
 * flushes, closes and renames. Every failure goes through Fail, which keeps the first error text
 * and calls Discard, so the descriptor is closed and the temporary file unlinked. A negative fd_
 * then makes later Write and Commit calls return false, and the destructor discards whatever
 * Commit did not rename.
 */
#include "export/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvolin {
namespace {

// 1 MiB is both the buffer's capacity and the size from which one piece is written directly
// instead of being buffered.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// The new file gets the mode of the file it replaces, or the usual mode for a new file.
mode_t ModeForTarget(const std::string& target) {
    struct stat info {};
    // Only a regular file passes on its permission bits; a missing target, or a folder or device
    // at that path, falls through to the umask.
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return info.st_mode & 07777;
    }
    // The umask can only be read by setting it, so the old mask is restored at once; with the
    // common mask 022 this gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : target_(std::move(targetPath)) {
    const auto slash = target_.rfind('/');
    // For /data/pass.csv the pattern is /data/.pass.csv.XXXXXX, and a path without a slash gives
    // .pass.csv.XXXXXX in the current folder; keeping the file in the target's folder lets rename
    // replace the target within one file system.
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    // mkstemp overwrites the six X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> writable(pattern.begin(), pattern.end());
    writable.push_back('\0');
    fd_ = ::mkstemp(writable.data());
    if (fd_ < 0) {
        // fd_ stays negative, so Write and Commit return false and Error holds this reason.
        Fail("cannot create a file in its folder");
        return;
    }
    // tempPath_ is set only once the file exists, so Discard never unlinks a name it did not
    // create.
    tempPath_ = writable.data();
    ::fchmod(fd_, ModeForTarget(target_));
    buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Write(std::string_view data) {
    if (fd_ < 0) {
        return false;
    }
    // With 900 KiB buffered, a 200 KiB piece first flushes the buffer and then goes into the empty
    // buffer; a piece of 1 MiB or more is written straight out after the flush, so it still
    // follows the buffered data.
    if (buffer_.size() + data.size() > kBufferSize) {
        if (!Flush()) {
            return false;
        }
        if (data.size() >= kBufferSize) {
            return WriteAll(data);
        }
    }
    buffer_.append(data);
    return true;
}

bool AtomicFileWriter::Flush() {
    if (!WriteAll(buffer_)) {
        return false;
    }
    // The buffer is cleared only after a complete write; on failure Fail has already discarded the
    // file.
    buffer_.clear();
    return true;
}

bool AtomicFileWriter::WriteAll(std::string_view data) {
    const char* cursor = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, cursor, left);
        // A write interrupted by a signal is retried, and a short write only advances the cursor.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return Fail("cannot write");
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0 || !Flush()) {
        return false;
    }
    const int fd = fd_;
    // fd_ is cleared before close, so the Discard in Fail does not close the descriptor a second
    // time, even when close fails.
    fd_ = -1;
    if (::close(fd) != 0) {
        return Fail("cannot finish writing");
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        return Fail("cannot replace the file");
    }
    // After the rename the temporary name no longer exists, so it is cleared to leave Discard
    // nothing to unlink.
    tempPath_.clear();
    return true;
}

bool AtomicFileWriter::Fail(const char* what) {
    // Only the first failure is kept, and errno is read here, right after the failing call, before
    // Discard's close or unlink can change it.
    if (error_.empty()) {
        error_ = std::string(what) + " (" + std::strerror(errno) + ")";
    }
    Discard();
    return false;
}

void AtomicFileWriter::Discard() {
    // Discard can run more than once, from Fail and again from the destructor; each step resets
    // its member so it is done only once.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

} // namespace tarvolin
