#pragma once

#include <cstdint>
#include <string>

namespace tarvolin {

// A lock that one program at a time holds on a file, for the lock's holder to do work that
// another program must not do at the same time. It is taken without waiting, and released when
// the object goes or the program ends, however it ends (flock on Linux, LockFileEx on Windows).
// The lock file names its holder, so that a program that finds the lock taken can say who has it.
class FileLock {
  public:
    enum class Outcome { Taken, Held, Failed };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the file at path, made when missing, and writes the holder's process id
    // and programName into it. Held: another holds the lock, as Holder() says; Failed: the file
    // could not be opened or locked, as Error() says.
    Outcome TryLock(const std::string& path, const std::string& programName);
    void Unlock();
    bool Locked() const { return handle_ != kNoHandle; }

    // Who holds the lock after Held, e.g. "tarvolin-decode (process 4711)"; "another program"
    // when the lock file does not say.
    const std::string& Holder() const { return holder_; }
    const std::string& Error() const { return error_; }

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle; // a file descriptor or a Windows HANDLE
    std::string holder_;
    std::string error_;
};

// The lock file's text for a holder, and the holder a lock file's text names (the text may come
// from anywhere: what does not look like a holder gives "another program").
std::string LockHolderText(std::uint64_t processId, const std::string& programName);
std::string LockHolderName(const std::string& text);

} // namespace tarvolin
