/*
 * Implements ReadableFile, AppendableFile and the file helpers on Windows HANDLEs opened through
 * WidePath. Files are opened with full sharing, so other programs can keep reading, writing or
 * deleting them. Backup semantics also let folders be opened. Reads carry their offset in an
 * OVERLAPPED structure instead of moving a shared file position. AppendableFile moves to the end
 * before each write and sets the end of the file back after a partial one. FileId combines the
 * volume serial number with the 64-bit file index.
 */
#include "platform/file_access.h"

#include "platform/file_kind_windows.h"
#include "platform/windows_text.h"

#include <windows.h>

#include <io.h>

#include <algorithm>

namespace tarvolin {
namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Opens a file or a folder (backup semantics) without locking others out of it.
HANDLE OpenExisting(const std::string& path, DWORD access) {
    // A path WidePath cannot convert gives INVALID_HANDLE_VALUE, just like a failed open.
    const auto wide = WidePath(path);
    if (!wide) {
        return INVALID_HANDLE_VALUE;
    }
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW return a handle to a folder.
    return ::CreateFileW(
        wide->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
    // The file index arrives as two 32-bit halves; for example, high 1 and low 5 give 0x100000005.
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

} // namespace

ReadableFile::ReadableFile(const std::string& path) {
    const HANDLE handle = OpenExisting(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = LastSystemError();
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
}

ReadableFile::~ReadableFile() {
    if (IsOpen()) {
        ::CloseHandle(AsHandle(handle_));
    }
}

std::optional<FileStatus> ReadableFile::Status() {
    FileStatus status;
    // Pipes, consoles and devices such as NUL are no regular files.
    if (::GetFileType(AsHandle(handle_)) != FILE_TYPE_DISK) {
        // Returns the default status, kind Other with a zero id and size, and no error.
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(AsHandle(handle_), &info)) {
        error_ = LastSystemError();
        return std::nullopt;
    }
    status.id = IdOf(info);
    // Anything on a disk that is not a folder counts as Regular.
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                                                                          : FileKind::Regular;
    status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return status;
}

std::ptrdiff_t ReadableFile::ReadAt(std::uint64_t offset, std::uint8_t* into,
                                    std::size_t size) const {
    // The offset goes with the read, so threads never share a position (which it moves).
    OVERLAPPED at{};
    // The 64-bit offset is split into DWORD halves; for example, 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // At most 2^30 bytes per call, so a larger request returns a short count for the caller to
    // continue from.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    if (!::ReadFile(AsHandle(handle_), into, want, &got, &at)) {
        // A read at or past the end fails with ERROR_HANDLE_EOF, which maps to 0 like the POSIX
        // end of file; other errors give -1.
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::optional<FileId> FileIdOf(const std::string& path) {
    // Access 0 asks for no read or write rights, only enough to query the file's information.
    const HANDLE handle = OpenExisting(path, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    return IdOf(info);
}

AppendableFile::AppendableFile(const std::string& path) {
    const auto wide = WidePath(path);
    // OPEN_ALWAYS makes the file when missing. FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link
    // itself, so NotARegularFile can see it and refuse it.
    const HANDLE handle =
        wide ? ::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr)
             : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = LastSystemError();
        return;
    }
    // The link itself was opened, not its target, which is not ours to write.
    if (std::string notRegular = NotARegularFile(handle); !notRegular.empty()) {
        error_ = std::move(notRegular);
        ::CloseHandle(handle);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
}

AppendableFile::~AppendableFile() {
    if (IsOpen()) {
        ::CloseHandle(AsHandle(handle_));
    }
}

std::optional<bool> AppendableFile::EndsMidLine() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(AsHandle(handle_), &size)) {
        error_ = LastSystemError();
        return std::nullopt;
    }
    if (size.QuadPart == 0) {
        return false;
    }
    OVERLAPPED at{};
    // The last byte is at size - 1, read through OVERLAPPED without moving the file position.
    const auto lastAt = static_cast<std::uint64_t>(size.QuadPart - 1);
    at.Offset = static_cast<DWORD>(lastAt & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(lastAt >> 32);
    char last = 0;
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), &last, 1, &got, &at) || got != 1) {
        error_ = LastSystemError();
        return std::nullopt;
    }
    return last != '\n';
}

bool AppendableFile::Append(std::string_view text) {
    const HANDLE handle = AsHandle(handle_);
    LARGE_INTEGER size{};
    // The handle is not opened for appending, so the pointer moves to the end before every write.
    // The size read first is where a torn record is cut back to.
    if (!::GetFileSizeEx(handle, &size) ||
        !::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_END)) {
        error_ = LastSystemError();
        return false;
    }
    DWORD written = 0;
    const bool wrote =
        ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // A short write counts as a failure, worded either by the system or as a partial write.
    if (!wrote || written != text.size()) {
        error_ = wrote ? std::string("only part of it could be written") : LastSystemError();
        // The torn record is taken back.
        if (written > 0 && ::SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) &&
            ::SetEndOfFile(handle)) {
            ::FlushFileBuffers(handle);
        }
        return false;
    }
    // Success means FlushFileBuffers has pushed the record to the disk.
    if (!::FlushFileBuffers(handle)) {
        error_ = LastSystemError();
        return false;
    }
    return true;
}

bool SyncFileDescriptor(int fd) {
    // _commit is the C run-time's flush of a descriptor to the disk.
    return ::_commit(fd) == 0;
}

} // namespace tarvolin
