#include "platform/file_lock.h"

#include "platform/file_access.h"
#include "platform/file_kind_windows.h"
#include "platform/windows_text.h"

#include <windows.h>

namespace tarvolin {
namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// The locked range lies far beyond the holder's text: Windows keeps others from reading a
// locked range, and they read the text to name the holder.
OVERLAPPED LockedRange() {
    OVERLAPPED range{};
    range.OffsetHigh = 0x40000000;
    return range;
}

std::string ReadSome(HANDLE handle) {
    char text[128];
    DWORD got = 0;
    OVERLAPPED start{};
    if (!::ReadFile(handle, text, sizeof text, &got, &start)) {
        return {};
    }
    return std::string(text, got);
}

} // namespace

FileLock::~FileLock() {
    Unlock();
}

FileLock::Outcome FileLock::TryLock(const std::string& path, const std::string& programName) {
    Unlock();
    holder_.clear();
    error_.clear();
    const auto wide = WidePath(path);
    const HANDLE handle =
        wide ? ::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
             : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = LastSystemError();
        return Outcome::Failed;
    }
    // The link itself was opened: taking the lock writes the file, and a link's target is not
    // ours to write.
    if (std::string notRegular = NotARegularFile(handle); !notRegular.empty()) {
        error_ = std::move(notRegular);
        ::CloseHandle(handle);
        return Outcome::Failed;
    }
    OVERLAPPED range = LockedRange();
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &range)) {
        const DWORD code = ::GetLastError();
        const bool held = code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING;
        if (held) {
            holder_ = LockHolderName(ReadSome(handle));
        } else {
            error_ = WindowsErrorText(code);
        }
        ::CloseHandle(handle);
        return held ? Outcome::Held : Outcome::Failed;
    }
    // Who holds it is only for messages: a lock file that cannot say so is locked all the same.
    const std::string text = LockHolderText(::GetCurrentProcessId(), programName);
    DWORD written = 0;
    if (::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) &&
        ::SetEndOfFile(handle)) {
        ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return Outcome::Taken;
}

void FileLock::Unlock() {
    if (Locked()) {
        // Unlocked at once: a lock that only the handle's closing releases may linger a while.
        OVERLAPPED range = LockedRange();
        ::UnlockFileEx(AsHandle(handle_), 0, 1, 0, &range);
        ::CloseHandle(AsHandle(handle_));
        handle_ = kNoHandle;
    }
}

} // namespace tarvolin
