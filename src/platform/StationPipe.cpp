/*
 * Carries text lines over a two-way named pipe between two processes. One side creates the pipe
 * and waits for its peer, the other opens it by name; both can then use writeLine and readLine.
 * Reads and writes are overlapped operations that block their caller, so one thread can wait in
 * readLine while another writes, and cancelRead ends that wait.
 */
#include "platform/StationPipe.h"

namespace quarn {

namespace {

std::wstring wideName(const std::string& name) {
    return std::wstring(name.begin(), name.end()); // names are ASCII
}

// One overlapped read or write, waited for: a handle opened for overlapped
// use lets a read wait on one thread while another thread writes.
bool transfer(HANDLE handle, bool write, void* buffer, DWORD size, DWORD& done) {
    OVERLAPPED overlapped{};
    // Each transfer has its own event, so a read and a write under way together do not wake each
    // other's waiter.
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped.hEvent)
        return false;
    const BOOL started = write ? WriteFile(handle, buffer, size, nullptr, &overlapped)
                               : ReadFile(handle, buffer, size, nullptr, &overlapped);
    bool ok = started || GetLastError() == ERROR_IO_PENDING;
    if (ok)
        ok = GetOverlappedResult(handle, &overlapped, &done, TRUE) != FALSE;
    CloseHandle(overlapped.hEvent);
    return ok;
}

} // namespace

std::unique_ptr<StationPipe> StationPipe::create(const std::string& name) {
    constexpr DWORD kBufferSize = 64 * 1024;
    // The first-instance flag makes creation fail when a pipe of this name already exists.
    HANDLE pipe = CreateNamedPipeW(
        wideName(name).c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kBufferSize, kBufferSize, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<StationPipe>(pipe);
}

std::unique_ptr<StationPipe> StationPipe::open(const std::string& name) {
    HANDLE pipe = CreateFileW(wideName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<StationPipe>(pipe);
}

bool StationPipe::waitForPeer(HANDLE process, DWORD milliseconds) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped.hEvent)
        return false;
    bool connected = false;
    if (ConnectNamedPipe(handle_.get(), &overlapped)) {
        connected = true;
    } else if (GetLastError() == ERROR_PIPE_CONNECTED || GetLastError() == ERROR_NO_DATA) {
        // ERROR_NO_DATA: the phone process opened the pipe, wrote and closed
        // it before this call (it ended at once): what it wrote is still
        // there to be read.
        connected = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
        // The process handle ends the wait early if that process ends without connecting. When
        // both are signalled the lower index wins, so a connection that was made still counts.
        const HANDLE waits[] = {overlapped.hEvent, process};
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, milliseconds);
        DWORD ignored = 0;
        if (woken == WAIT_OBJECT_0) {
            connected = GetOverlappedResult(handle_.get(), &overlapped, &ignored, FALSE) != FALSE;
        } else {
            // After a timeout or the end of the process the connect may still be pending. It is
            // cancelled and then waited for, since the system uses overlapped, a local of this
            // call, until the operation is over.
            CancelIoEx(handle_.get(), &overlapped);
            GetOverlappedResult(handle_.get(), &overlapped, &ignored, TRUE);
        }
    }
    CloseHandle(overlapped.hEvent);
    return connected;
}

bool StationPipe::writeLine(const std::string& line) {
    std::string text = line + "\n";
    // Held for the whole write so that lines from several threads are not mixed.
    std::lock_guard<std::mutex> lock(writing_);
    DWORD written = 0;
    return transfer(handle_.get(), true, text.data(), static_cast<DWORD>(text.size()), written) &&
           written == text.size();
}

std::optional<std::string> StationPipe::readLine() {
    for (;;) {
        // One read may bring part of a line or several lines: from "a\nb" this returns "a" and
        // keeps "b" for the next call. No lock guards pending_ here, so only one thread at a time
        // may read.
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[4096];
        DWORD read = 0;
        if (!transfer(handle_.get(), false, buffer, sizeof buffer, read) || read == 0)
            return std::nullopt;
        pending_.append(buffer, read);
    }
}

void StationPipe::cancelRead() {
    // The null argument cancels every operation this process has pending on the handle, a write
    // included.
    CancelIoEx(handle_.get(), nullptr);
}

} // namespace quarn
