#pragma once

// A process that quarn starts: a station's phone process.

#include "platform/FileHandle.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace quarn {

class ChildProcess {
  public:
    // Starts this program again with `commandLine` (its arguments, quoted;
    // the program's path is put in front). Its standard input and output go
    // to NUL: the station shows what it reports over its pipe. None when it
    // could not be started, or its command line would be longer than a
    // process can be given (kMaxCommandLineLength).
    static std::unique_ptr<ChildProcess> startThisProgram(const std::string& arguments);
    // The length of this program's path, which goes in front of `arguments`.
    static std::size_t thisProgramPathLength();

    HANDLE handle() const { return process_.get(); }
    bool ended() const { return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }
    // Waits up to `milliseconds` for the process to end; true when it has.
    bool waitForEnd(DWORD milliseconds) const {
        return WaitForSingleObject(process_.get(), milliseconds) == WAIT_OBJECT_0;
    }
    // The exit code once it ended.
    std::optional<DWORD> exitCode() const;
    void terminate(UINT code) { TerminateProcess(process_.get(), code); }

    explicit ChildProcess(HANDLE process) : process_(process) {}

  private:
    FileHandle process_;
};

} // namespace quarn
