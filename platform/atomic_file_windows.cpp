/*
 * Implements AtomicFileWriter on Windows. The constructor creates a new temporary file next to the
 * target and records its path for the console handler. WriteAll writes a span in pieces, and
 * Commit flushes, closes and moves the temporary file over the target. Fail keeps the first error
 * and calls Discard, which closes the handle and deletes the temporary file, so a failure leaves
 * the target as it was. The temporary path lives both in tempPath_ and in the process-wide
 * gTempPath, and both are cleared together once the file is moved or deleted.
 */
#include "platform/atomic_file.h"

#include "platform/file_access.h"
#include "platform/path_names.h"
#include "platform/windows_text.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace tarvolin {
namespace {

// The one temporary file of this process, removed when Ctrl+C or a closed console ends it. The
// handler runs on a thread of its own: the path is complete before the flag says so.
wchar_t gTempPath[32768];
std::atomic<bool> gTempNamed{false};

BOOL WINAPI RemoveTempFileOnStop(DWORD /*event*/) {
    if (gTempNamed.load()) {
        // The file was opened with delete sharing: it goes when the process has ended.
        ::DeleteFileW(gTempPath);
    }
    return FALSE; // the default handler ends the process
}

void InstallCleanupHandler() {
    static std::once_flag once;
    // Registered once per process and never removed; later writers reuse it, and it acts only
    // while gTempNamed is set.
    std::call_once(once, [] { ::SetConsoleCtrlHandler(RemoveTempFileOnStop, TRUE); });
}

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : target_(std::move(targetPath)) {
    folder_ = target_.substr(0, FileNameStart(target_));
    InstallCleanupHandler();
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring wideTemp;
    // Up to 100 names are tried. Only a name that is already taken leads to another attempt; a
    // failed conversion or any other error ends the loop.
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        tempPath_ = TemporaryName(folder_);
        const auto wide = WidePath(tempPath_);
        if (!wide) {
            break;
        }
        wideTemp = *wide;
        // CREATE_NEW fails on a taken name, so this writer never opens someone else's file.
        // FILE_SHARE_DELETE lets DeleteFileW remove the file while this handle is still open.
        handle = ::CreateFileW(wideTemp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD reason = ::GetLastError();
        if (handle == INVALID_HANDLE_VALUE && reason != ERROR_FILE_EXISTS &&
            reason != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        // After the loop tempPath_ holds the last name tried, which may belong to another file, so
        // it is cleared before Fail lets Discard delete anything. The error code is kept across
        // the clearing for Fail to word.
        const DWORD reason = ::GetLastError();
        tempPath_.clear();
        ::SetLastError(reason);
        Fail("cannot create a file in its folder");
        return;
    }
    // Only a path that fits, with its closing null, is handed to the handler.
    if (wideTemp.size() < std::size(gTempPath)) {
        std::copy_n(wideTemp.c_str(), wideTemp.size() + 1, gTempPath);
        gTempNamed.store(true);
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    buffer_.reserve(kWriteBufferSize);
}

bool AtomicFileWriter::WriteAll(std::string_view data) {
    const char* cursor = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so each call writes at most 2^30 bytes; for example, 3
        // GiB goes out in three calls.
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(left, DWORD{1} << 30));
        if (!::WriteFile(AsHandle(handle_), cursor, piece, &written, nullptr)) {
            return Fail("cannot write");
        }
        // A call that succeeds but writes nothing would loop forever, so it is reported as a full
        // disk.
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return Fail("cannot write");
        }
        cursor += written;
        left -= written;
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (handle_ == kNoHandle || !Flush()) {
        return false;
    }
    // The data reaches the disk before the name does, so a power cut never leaves an empty file.
    if (!::FlushFileBuffers(AsHandle(handle_))) {
        return Fail("cannot write it to the disk");
    }
    // handle_ is cleared before CloseHandle, so Discard never closes it twice; the temporary name
    // is still set, so a later failure deletes the file.
    const HANDLE handle = AsHandle(handle_);
    handle_ = kNoHandle;
    if (!::CloseHandle(handle)) {
        return Fail("cannot finish writing");
    }
    const auto wideTemp = WidePath(tempPath_);
    const auto wideTarget = WidePath(target_);
    // A path WidePath cannot convert counts as a failed move. REPLACE_EXISTING allows an existing
    // target, and WRITE_THROUGH returns only once the move is on the disk.
    if (!wideTemp || !wideTarget ||
        !::MoveFileExW(wideTemp->c_str(), wideTarget->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Fail("cannot replace the file");
    }
    // The file now carries the target's name, so neither Discard nor the handler may delete it.
    tempPath_.clear();
    gTempNamed.store(false);
    return true;
}

bool AtomicFileWriter::Fail(const char* what) {
    // Only the first failure is kept, so a cleanup error cannot hide the cause.
    if (error_.empty()) {
        error_ = std::string(what) + " (" + LastSystemError() + ")";
    }
    Discard();
    return false;
}

void AtomicFileWriter::Discard() {
    if (handle_ != kNoHandle) {
        ::CloseHandle(AsHandle(handle_));
        handle_ = kNoHandle;
    }
    if (!tempPath_.empty()) {
        if (const auto wide = WidePath(tempPath_)) {
            ::DeleteFileW(wide->c_str());
        }
        tempPath_.clear();
        gTempNamed.store(false);
    }
}

} // namespace tarvolin
