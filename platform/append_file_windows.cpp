/*
 * Implements AppendFile on Windows over a HANDLE kept in handle_ as an integer. Open makes or
 * opens the file, shared for reading and writing, and keeps it only when it is a disk file. ReadAt
 * passes its offset in an OVERLAPPED, Write moves the file pointer to the end before each write,
 * and Truncate ends the file at the pointer. Reads and writes ask for at most kLargestPiece bytes,
 * so a larger span gets a short count.
 */
#include "platform/append_file.h"

#include "platform/file_access.h"
#include "platform/windows_text.h"

#include <windows.h>

#include <algorithm>

namespace tarvolin {
namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// 2^30 fits the DWORD count that ReadFile and WriteFile take, so the cast of a larger size cannot
// wrap.
constexpr DWORD kLargestPiece = DWORD{1} << 30;

} // namespace

AppendFile::~AppendFile() {
    Close();
}

bool AppendFile::Open(const std::string& path) {
    Close();
    const auto wide = WidePath(path);
    // OPEN_ALWAYS makes the file when it is missing and keeps an existing file's bytes.
    const HANDLE handle = wide ? ::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                               : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = LastSystemError();
        return false;
    }
    // Pipes, consoles and devices such as NUL are no regular files.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        error_ = "it is not a regular file";
        ::CloseHandle(handle);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

std::optional<std::uint64_t> AppendFile::Size() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(AsHandle(handle_), &size)) {
        error_ = LastSystemError();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::ptrdiff_t AppendFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    OVERLAPPED at{};
    // The 64-bit offset is split into two halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(into.size(), kLargestPiece));
    if (!::ReadFile(AsHandle(handle_), into.data(), want, &got, &at)) {
        // A read at the end may fail with ERROR_HANDLE_EOF; it is returned as 0, the end, as pread
        // does.
        if (::GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        error_ = LastSystemError();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t AppendFile::Write(std::span<const std::uint8_t> bytes) {
    LARGE_INTEGER none{};
    DWORD written = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestPiece));
    // Seeking to the end before every write keeps appends at the end even after Truncate has moved
    // the pointer.
    if (!::SetFilePointerEx(AsHandle(handle_), none, nullptr, FILE_END) ||
        !::WriteFile(AsHandle(handle_), bytes.data(), want, &written, nullptr)) {
        error_ = LastSystemError();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(written);
}

bool AppendFile::Truncate(std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts at the file pointer, so the pointer goes to the new size first; Write
    // moves it back to the end.
    if (!::SetFilePointerEx(AsHandle(handle_), at, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(AsHandle(handle_))) {
        error_ = LastSystemError();
        return false;
    }
    return true;
}

bool AppendFile::Sync() {
    if (!::FlushFileBuffers(AsHandle(handle_))) {
        error_ = LastSystemError();
        return false;
    }
    return true;
}

bool AppendFile::Close() {
    if (!IsOpen()) {
        return true;
    }
    const HANDLE handle = AsHandle(handle_);
    handle_ = kNoHandle;
    if (!::CloseHandle(handle)) {
        error_ = LastSystemError();
        return false;
    }
    return true;
}

} // namespace tarvolin
