#include "output/RunReportFile.h"

#include "platform/FileHandle.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace quarn {

namespace {

std::int64_t fileTimeMinutes(const SYSTEMTIME& time) {
    FILETIME fileTime;
    if (!SystemTimeToFileTime(&time, &fileTime))
        return 0;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / (10'000'000ULL * 60));
}

// Holds an exclusive lock on a range far beyond any data while the append
// looks at the file and writes: appends of other quarns wait for it, and
// nobody's reads or writes of the data are hindered.
class AppendLock {
  public:
    explicit AppendLock(HANDLE file) : file_(file) {
        locked_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range()) != FALSE;
    }
    ~AppendLock() {
        if (locked_)
            UnlockFileEx(file_, 0, 1, 0, &range());
    }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

  private:
    OVERLAPPED& range() {
        overlapped_ = {};
        overlapped_.OffsetHigh = 0x7FFFFFFF;
        return overlapped_;
    }
    HANDLE file_;
    OVERLAPPED overlapped_{};
    bool locked_ = false;
};

// The file's last line when it has no line end yet (at most its last 64 KiB);
// empty when the file is empty or ends with LF.
std::string unfinishedLastLine(HANDLE file, std::uint64_t size) {
    if (size == 0)
        return {};
    const std::uint64_t length = std::min<std::uint64_t>(size, 1 << 16);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size - length);
    std::string tail(static_cast<std::size_t>(length), '\0');
    DWORD read = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !ReadFile(file, tail.data(), static_cast<DWORD>(length), &read, nullptr) || read != length)
        return {};
    if (tail.back() == '\n')
        return {};
    const std::size_t lineEnd = tail.rfind('\n');
    return lineEnd == std::string::npos ? tail : tail.substr(lineEnd + 1);
}

// What ends an unfinished last line: for CSV a quote first when one of its
// quoted fields is still open, so that the field cannot swallow the rows
// that follow.
std::string lineEndFor(const std::string& unfinished, const std::string& lineEnd) {
    if (lineEnd == "\n")
        return lineEnd;
    std::string end;
    if (std::count(unfinished.begin(), unfinished.end(), '"') % 2 != 0)
        end += '"';
    if (unfinished.back() != '\r' || !end.empty())
        end += '\r';
    return end + '\n';
}

} // namespace

bool RunReportFile::append(const std::function<std::string(const ReportFileState&)>& compose,
                           ReportFileState* found) {
    // Others may read, follow, append to, or remove the file meanwhile.
    FileHandle file(CreateFileA(path_.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    if (!file.isOpen())
        return false;
    AppendLock lock(file.get());

    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info))
        return false;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t index =
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    ReportFileState state;
    state.isNew = size == 0;
    // Others only ever append: a file that is new, another file, or shorter
    // than this run left it was deleted or replaced meanwhile.
    state.replaced = written_ && (created || written_->volume != info.dwVolumeSerialNumber ||
                                  written_->index != index || size < written_->sizeAfterWrite);
    if (found)
        *found = state;

    std::string bytes;
    if (const std::string unfinished = unfinishedLastLine(file.get(), size); !unfinished.empty())
        bytes = lineEndFor(unfinished, lineEnd_);
    bytes += compose(state);
    DWORD written = 0;
    bool ok =
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    ok = FlushFileBuffers(file.get()) && ok;
    written_ = Identity{info.dwVolumeSerialNumber, index, size + written};
    return file.close() && ok;
}

bool isCsvReportPath(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".csv";
}

ReportTime reportTimeNow() {
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    // Both are whole to the millisecond; their difference is the offset.
    const auto offset = fileTimeMinutes(local) - fileTimeMinutes(utc);
    return {local.wYear,   local.wMonth,  local.wDay,          local.wHour,
            local.wMinute, local.wSecond, local.wMilliseconds, static_cast<int>(offset)};
}

std::string ansiToUtf8(const std::string& text) {
    if (text.empty())
        return text;
    const int size = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (wideLength <= 0)
        return text;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), wideLength);
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return text;
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

} // namespace quarn
