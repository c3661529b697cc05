/*
 * Starts quarn.exe with piped standard handles and gives tests the means to steer it and prepare
 * its files. runQuarn builds the command line and environment, feeds the input on one thread, lets
 * whileRunning act on another, and drains the output itself until the process has ended.
 * pressConsoleKeys belongs inside whileRunning, since it needs the process id and the console that
 * such a run gets. The wait functions poll with a time limit.
 */
#include "QuarnRun.h"

#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace quarn::e2e {

namespace {

// Quotes one argument so that the usual Windows argument parsing gives it back unchanged.
// Backslashes are special there only before a quote, so they are counted and written once the next
// character is known. An empty argument becomes a pair of quotes, as it would otherwise vanish.
std::wstring quoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the backslashes are doubled and one more escapes the quote itself, so one
        // backslash becomes three. Before any other character they stay as they are.
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote, so the one that ends "C:\my dir\" is
    // written twice.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Text in the ANSI code page as UTF-16, as CreateProcessA would pass it on.
std::wstring wide(const std::string& text) {
    std::wstring result(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      result.data(), static_cast<int>(result.size()));
    result.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return result;
}

// Builds the block that CreateProcessW takes: name=value entries, each ended by a NUL, and one
// more NUL after the last. The map lets a value from `extra` replace ours of the same name.
std::string environmentBlock(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> all;
    char* block = GetEnvironmentStringsA();
    for (char* p = block; *p; p += std::strlen(p) + 1) {
        std::string entry = p;
        // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name
        // itself starts with an equals sign.
        size_t eq = entry.find('=', 1);
        if (eq != std::string::npos)
            all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsA(block);
    for (const auto& [name, value] : extra)
        all[name] = value;
    std::string result;
    for (const auto& [name, value] : all)
        result += name + "=" + value + '\0';
    return result + '\0';
}

std::string exeFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

} // namespace

RunResult runQuarn(const RunSetup& setup) {
    std::wstring commandLine = quoteArgument(wide(exeFolder() + "quarn.exe"));
    for (const auto& argument : setup.arguments)
        commandLine += L" " + quoteArgument(wide(argument));
    for (const auto& argument : setup.wideArguments)
        commandLine += L" " + quoteArgument(argument);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, inRead, inWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&inRead, &inWrite, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    // Our own ends must not be inherited: if quarn held a copy of inWrite, its standard input
    // would never come to an end.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = outWrite;
    PROCESS_INFORMATION process{};
    std::string environment = environmentBlock(setup.environment);
    // CreateProcessW may write to the command line, so it gets a buffer that can be changed.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    const std::wstring workingDirectory = wide(setup.workingDirectory);
    // Wine now and then refuses a process start under load (error 1359, an
    // internal error) although nothing is wrong with quarn.exe: a refused start
    // has run nothing, so it is tried again a few times before the test fails.
    constexpr int kStartTries = 4;
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 1; attempt <= kStartTries && !started; ++attempt) {
        // The environment block is made of char, so CREATE_UNICODE_ENVIRONMENT must not be among
        // the flags.
        started = CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE,
                                 setup.whileRunning ? CREATE_NEW_CONSOLE : 0, environment.data(),
                                 workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
                                 &startup, &process);
        if (!started) {
            error = GetLastError();
            std::fprintf(stderr, "cannot start quarn.exe (error %lu, try %d of %d)\n",
                         static_cast<unsigned long>(error), attempt, kStartTries);
            // The waits between the four tries are 500, 1000 and 1500 ms; after the last try there
            // is none.
            if (attempt < kStartTries)
                Sleep(500 * attempt);
        }
    }
    // A started quarn has copies of these ends. Ours must go, or the output pipe would still have
    // a writer here after quarn has ended.
    CloseHandle(outWrite);
    CloseHandle(inRead);
    if (!started) {
        CloseHandle(outRead);
        CloseHandle(inWrite);
        throw std::runtime_error("cannot start quarn.exe (error " + std::to_string(error) + ")");
    }

    // On a thread of its own, because a large input can fill the pipe while quarn is itself
    // waiting for its output to be read. Closing the handle ends quarn's standard input, also when
    // there is no text to send.
    std::thread feeder([&] {
        DWORD written;
        if (!setup.input.empty())
            WriteFile(inWrite, setup.input.data(), static_cast<DWORD>(setup.input.size()), &written,
                      nullptr);
        CloseHandle(inWrite);
    });
    std::thread observer;
    if (setup.whileRunning)
        observer = std::thread([&] { setup.whileRunning(process.dwProcessId); });
    // Read until quarn has ended and its output is drained. Waiting for the end
    // of the pipe instead would hang: helper processes that Wine starts on
    // quarn's behalf may inherit the pipe and outlive quarn.
    RunResult result;
    const ULONGLONG startedAt = GetTickCount64();
    char buffer[4096];
    for (bool ended = false;;) {
        // Peeking first keeps ReadFile from blocking, so that the end of the process and the time
        // limit are still checked while quarn is silent.
        DWORD available = 0, got = 0;
        if (!PeekNamedPipe(outRead, nullptr, 0, nullptr, &available, nullptr))
            break;
        if (available) {
            if (!ReadFile(outRead, buffer, std::min<DWORD>(available, sizeof buffer), &got,
                          nullptr))
                break;
            result.output.append(buffer, got);
            continue;
        }
        // The end was seen on an earlier turn and the pipe has been found empty since, so output
        // written just before the end is not lost.
        if (ended)
            break;
        ended = WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
        if (!ended && !result.timedOut && setup.timeLimitMs &&
            GetTickCount64() - startedAt > setup.timeLimitMs) {
            // The loop goes on after this, so that output already in the pipe is still collected;
            // timedOut keeps the process from being ended twice.
            TerminateProcess(process.hProcess, ERROR_TIMEOUT);
            result.timedOut = true;
        }
    }
    feeder.join();
    if (observer.joinable())
        observer.join();
    // The loop also stops when the pipe breaks, which can come before the process has ended, and
    // the exit code is final only after that.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(outRead);
    return result;
}

namespace {

constexpr ULONGLONG kPressDeadlineMs = 60000;

// Each press reaches this process too, as a member of quarn's console, at
// some moment after it was made: that many of our own are handled here,
// whenever they come, and any other event as before.
std::atomic<int> ownPressesDue{0};

// Takes one press off the count for each Ctrl+C, and only while the count is above zero. With one
// press due and two events, the second gets FALSE and goes on to the next handler.
BOOL WINAPI takeOwnPress(DWORD event) {
    if (event != CTRL_C_EVENT)
        return FALSE;
    for (int due = ownPressesDue.load(); due > 0;)
        if (ownPressesDue.compare_exchange_weak(due, due - 1))
            return TRUE;
    return FALSE;
}

// The stand-in's count of console events that quarn's handlers have had,
// from the held call's file ("console events N"); 0 while there is none.
int consoleEventsHandled(const std::string& heldFile) {
    if (!fileExists(heldFile))
        return 0;
    const std::string key = "console events ";
    for (const std::string& line : lines(readFile(heldFile)))
        if (line.rfind(key, 0) == 0)
            return std::atoi(line.c_str() + key.size());
    return 0;
}

bool waitUntil(const std::function<bool()>& done) {
    const ULONGLONG until = GetTickCount64() + kPressDeadlineMs;
    while (!done()) {
        if (GetTickCount64() > until)
            return false;
        Sleep(5);
    }
    return true;
}

} // namespace

bool pressConsoleKeys(unsigned long processId, int presses, const std::string& heldFile) {
    // A process has one console at a time: one press sequence at a time.
    static std::mutex consoleUse;
    std::lock_guard lock(consoleUse);
    // Registered once, before the first press: by default a Ctrl+C would end this test program as
    // well.
    static const bool handling = SetConsoleCtrlHandler(takeOwnPress, TRUE) != FALSE;
    // A process must leave its own console before it can attach to another.
    FreeConsole();
    if (!handling || !AttachConsole(processId))
        return false;
    const int before = heldFile.empty() ? 0 : consoleEventsHandled(heldFile);
    bool delivered = true;
    for (int press = 1; press <= presses && delivered; ++press) {
        // Counted before the event is made, as the handler runs on another thread and could
        // otherwise find nothing due.
        ++ownPressesDue;
        // The event reaches every process of the console, this one included.
        delivered = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != FALSE;
        // The next press once quarn has had this one: two close together
        // may reach it as one.
        delivered = delivered && (heldFile.empty() || waitUntil([&] {
                                      // Measured from the count before the first press: with 3
                                      // events handled by then, press 2 waits for 5.
                                      return consoleEventsHandled(heldFile) >= before + press;
                                  }));
    }
    // Our own copies too, before the console is left.
    waitUntil([] { return ownPressesDue.load() == 0; });
    FreeConsole();
    return delivered;
}

bool waitForFile(const std::string& path, unsigned long timeLimitMs) {
    const ULONGLONG until = GetTickCount64() + timeLimitMs;
    while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > until)
            return false;
        Sleep(5);
    }
    return true;
}

bool waitForText(const std::string& folder, const std::string& nameStart, const std::string& text,
                 unsigned long timeLimitMs) {
    const ULONGLONG until = GetTickCount64() + timeLimitMs;
    for (;;) {
        // The folder is listed afresh on each turn, so a file that appears during the wait is
        // found too.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(nameStart) &&
                contains(readFile(entry.path().string()), text))
                return true;
        if (GetTickCount64() > until)
            return false;
        Sleep(20);
    }
}

void copyQm7SampleAs(const TempDir& folder, const std::vector<std::string>& names) {
    // FALSE lets the copy replace a file that already has the name.
    for (const auto& name : names)
        CopyFileA(folder.file("QM7_Sample.vpl").c_str(), folder.file(name + ".vpl").c_str(), FALSE);
}

std::string writePackageList(const TempDir& folder, const std::vector<std::string>& packages) {
    std::string list;
    for (const auto& package : packages)
        list += folder.file(package) + "\r\n";
    writeFile(folder.file("packages.txt"), list);
    return folder.file("packages.txt");
}

std::map<std::string, std::string> simulatorEnvironment(const TempDir& folder,
                                                        const std::string& profile) {
    writeFile(folder.file("profile.txt"), profile);
    DeleteFileA(folder.file("journal.txt").c_str());
    return {{"PRODUCTAPI_SIM_PROFILE", folder.file("profile.txt")},
            {"PRODUCTAPI_SIM_JOURNAL", folder.file("journal.txt")}};
}

int freeLoopbackPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // With port 0 the system chooses a free port, and getsockname then tells which one it is.
    bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(probe);
    WSACleanup();
    return ntohs(address.sin_port);
}

bool inCodePage(const std::wstring& text) {
    if (text.empty())
        return true;
    const int size = static_cast<int>(text.size());
    std::string buffer(static_cast<std::size_t>(size) * 4, '\0');
    BOOL usedDefault = FALSE;
    // WC_NO_BEST_FIT_CHARS puts the default character where a look-alike would go, and usedDefault
    // reports that this happened, so a real question mark in the text still passes.
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), size, buffer.data(),
                            static_cast<int>(buffer.size()), nullptr, &usedDefault);
    return n > 0 && !usedDefault;
}

} // namespace quarn::e2e
