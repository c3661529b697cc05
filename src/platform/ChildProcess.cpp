/*
 * Launches another instance of the running executable with its standard streams on NUL, and wraps
 * the process handle so that its end and exit code can be asked for. Each failure on the way to
 * the launch gives a null pointer.
 */
#include "platform/ChildProcess.h"

#include "core/ChildCommandLine.h"

#include <vector>

namespace quarn {

namespace {

std::wstring wideFromAnsi(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::wstring thisProgram() {
    // Room for the longest path Windows allows, so a long install path is not cut; the returned
    // length leaves out the terminator.
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return std::wstring(path.data(), length);
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::startThisProgram(const std::string& arguments) {
    // The handle must be inheritable, and CreateProcessW told to inherit, for the child to be able
    // to use NUL.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    FileHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                               nullptr));
    if (!nul.isOpen())
        return nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = nul.get();
    startup.hStdError = nul.get();
    // The program's path has no quote in it: quoted as it is.
    std::wstring commandLine = L"\"" + thisProgram() + L"\" " + wideFromAnsi(arguments);
    // A longer line would reach the process cut, or not at all.
    if (commandLine.size() > kMaxCommandLineLength)
        return nullptr;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    // The thread handle is not used, so it is closed at once; the process handle passes to the new
    // object.
    CloseHandle(process.hThread);
    return std::make_unique<ChildProcess>(process.hProcess);
}

std::size_t ChildProcess::thisProgramPathLength() {
    return thisProgram().size();
}

std::optional<DWORD> ChildProcess::exitCode() const {
    DWORD code = 0;
    // A running process reports STILL_ACTIVE (259) as its code, so the end is checked first.
    if (!ended() || !GetExitCodeProcess(process_.get(), &code))
        return std::nullopt;
    return code;
}

} // namespace quarn
