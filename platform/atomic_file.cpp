/*
 * Holds what AtomicFileWriter shares across systems: temporary names, and a buffer that gathers
 * small writes and hands large ones straight to WriteAll.
 */
#include "platform/atomic_file.h"

// The parts of the writer that both systems share: the buffering and the temporary names.

#include <random>

namespace tarvolin {

std::string AtomicFileWriter::TemporaryName(const std::string& folder) {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The folder is joined as given, followed by ten characters drawn from 36 letters and digits.
    std::string name = folder + ".tarvolin-";
    for (int i = 0; i < 10; ++i) {
        name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    }
    return name;
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Write(std::string_view data) {
    if (handle_ == kNoHandle) {
        return false;
    }
    // With the buffer full but for 10 bytes, 20 more bytes flush it first; data as large as the
    // buffer then goes out directly, and smaller data starts the emptied buffer.
    if (buffer_.size() + data.size() > kWriteBufferSize) {
        if (!Flush()) {
            return false;
        }
        if (data.size() >= kWriteBufferSize) {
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
    buffer_.clear();
    return true;
}

} // namespace tarvolin
