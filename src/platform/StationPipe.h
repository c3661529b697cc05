#pragma once

// The named pipe between a station and one of its phone processes: whole
// lines each way. The pipe is opened for overlapped use so that one thread
// may wait in a read while another writes.

#include "platform/FileHandle.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quarn {

class StationPipe {
  public:
    // The station's end, under a name no other pipe has; none when it
    // cannot be made (the name is taken).
    static std::unique_ptr<StationPipe> create(const std::string& name);
    // The phone process's end of the station's pipe; none when there is no
    // such pipe, or it has its phone already.
    static std::unique_ptr<StationPipe> open(const std::string& name);

    // The station's end: waits until the phone process has opened the pipe
    // (also when it has closed it again since: what it wrote is read then);
    // false when `process` ended first, `milliseconds` passed (INFINITE for
    // no limit) or cancelRead was called.
    bool waitForPeer(HANDLE process, DWORD milliseconds);

    // Writes `line` and a line feed in one write; false when the pipe is
    // broken. Any thread may write.
    bool writeLine(const std::string& line);
    // The next line, without its line feed; none once the pipe is broken or
    // closed, or the read was cancelled.
    std::optional<std::string> readLine();
    // Ends a read or a wait for the peer under way on another thread.
    void cancelRead();

    explicit StationPipe(HANDLE handle) : handle_(handle) {}

  private:
    FileHandle handle_;
    std::mutex writing_;
    std::string pending_; // read beyond the last line handed out
};

} // namespace quarn
