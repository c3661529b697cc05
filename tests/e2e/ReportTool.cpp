/*
 * Runs a Python script on the Linux side of Wine and hands back its exit code and output.
 * reportTool passes the script the name of a result file and then polls for that file;
 * validateReport uses it to check one report against the schema. unixPath turns Windows paths into
 * the form that the script can open.
 */
#include "ReportTool.h"

#include <windows.h>

#include <chrono>
#include <vector>

namespace quarn::e2e {

// Gives the path back unchanged when kernel32.dll has no such function, as outside Wine, or when
// the conversion fails.
std::string unixPath(const std::string& windowsPath) {
    using Convert = char* (*)(const wchar_t*);
    static const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return windowsPath;
    const std::wstring wide(windowsPath.begin(), windowsPath.end());
    char* unix = convert(wide.c_str());
    if (!unix)
        return windowsPath;
    std::string path = unix;
    // The converted path was allocated on the process heap and is the caller's to free.
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

// Runs tests/e2e/report_tool.py with Debian's Python (its jsonschema and csv
// modules), as a line's system would read the report. Wine starts a Linux
// program without its standard handles and without waiting for it: the tool
// leaves its exit code and output in a file of its own, which appears whole.
ToolResult reportTool(const std::vector<std::string>& arguments) {
    static int calls = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id and the call count keep the names apart between test programs running side by
    // side and between calls in one of them.
    const std::string resultFile = std::string(temp) + "quarn-report-tool-" +
                                   std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(++calls) + ".txt";
    DeleteFileA(resultFile.c_str());
    std::string commandLine = "Z:\\usr\\bin\\python3 \"" QUARN_SOURCE_DIR
                              "/tests/e2e/report_tool.py\" --result \"" +
                              unixPath(resultFile) + "\"";
    for (const std::string& argument : arguments)
        commandLine += " \"" + argument + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // 98 stands for a tool that could not be started and 97, further down, for one that left no
    // result within 60 seconds.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return {98,
                "cannot start " + commandLine + " (error " + std::to_string(GetLastError()) + ")"};
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fileExists(resultFile)) {
        if (std::chrono::steady_clock::now() > deadline)
            return {97, "no result from " + commandLine};
        Sleep(20);
    }
    const std::string content = readFile(resultFile);
    DeleteFileA(resultFile.c_str());
    const std::size_t lineEnd = content.find('\n');
    // The first line is the exit code and the rest is the output: "1\nbad" gives 1 and "bad".
    // Without a line end the whole content is read as the number and the output is empty.
    return {std::stoul(content.substr(0, lineEnd)),
            lineEnd == std::string::npos ? "" : content.substr(lineEnd + 1)};
}

ToolResult validateReport(const std::string& path) {
    return reportTool(
        {"validate", QUARN_SOURCE_DIR "/schema/run-report.schema.json", unixPath(path)});
}

} // namespace quarn::e2e
