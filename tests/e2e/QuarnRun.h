#pragma once

// Support for end-to-end tests: start quarn.exe as a user would, with the
// simulated Product API, and look at what it leaves behind.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quarn::e2e {

struct RunResult {
    unsigned long exitCode = 0; // the full 32-bit process exit code
    std::string output;         // standard output and standard error, CR LF kept
    bool timedOut = false;      // it overran RunSetup::timeLimitMs and was ended
};

struct RunSetup {
    std::vector<std::string> arguments;             // after the program path
    std::string workingDirectory;                   // empty: the current one
    std::map<std::string, std::string> environment; // added to (or replacing in) ours
    std::string input;                              // standard input text
    unsigned long timeLimitMs = 0;                  // 0: wait as long as it runs
    std::vector<std::wstring> wideArguments;        // after `arguments`, in UTF-16
    // Called on a thread of its own once quarn has started, with its process
    // id; the run waits for it. quarn then gets a console of its own (its
    // standard handles stay the pipes), so that pressConsoleKeys reaches it.
    std::function<void(unsigned long processId)> whileRunning;
};

// Runs quarn.exe (next to this test program) and waits for it to end.
RunResult runQuarn(const RunSetup& setup);

// Delivers `presses` Ctrl+C events to the console of a quarn started with
// RunSetup::whileRunning, as the console delivers an operator's presses:
// this process joins that console for the moment. False when it could not.
bool pressConsoleKeys(unsigned long processId, int presses);

// Waits until the file exists, up to `timeLimitMs`; true when it does.
bool waitForFile(const std::string& path, unsigned long timeLimitMs);

// A fresh folder under the temporary folder, removed with its content at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder path with a final "\".
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

  private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);
// Copies every file of one folder (not its subfolders) into another.
void copyFolder(const std::string& from, const std::string& to);

// Copies of the QM7 sample package under other names ("A" gives A.vpl) in a
// folder that holds the samples.
void copyQm7SampleAs(const TempDir& folder, const std::vector<std::string>& names);

// Writes the -vf list of `packages` (names in the folder), one a line with
// CR LF, to packages.txt in the folder, and returns its path.
std::string writePackageList(const TempDir& folder, const std::vector<std::string>& packages);

// The simulated phone for one run: its profile written to profile.txt in the
// folder and its journal (journal.txt) emptied, as environment variables.
std::map<std::string, std::string> simulatorEnvironment(const TempDir& folder,
                                                        const std::string& profile);

// A TCP port of the loopback interface that nobody listens on right now.
int freeLoopbackPort();

// Folder of the checkout's sample packages, with a final "\".
std::string samplesFolder();
// Folder of the test data (tests/data) with a final "\".
std::string testDataFolder();

// The index of the first line at or after `from` that starts with `start`;
// lines.size() when there is none.
std::size_t findLineStarting(const std::vector<std::string>& lines, const std::string& start,
                             std::size_t from = 0);

// How many of the lines start with `start`.
std::size_t countLinesStarting(const std::vector<std::string>& lines, const std::string& start);
// True when the system code page carries `text` exactly: neither "?" nor a
// best-fit look-alike in its place.
bool inCodePage(const std::wstring& text);

// Whether `part` occurs in `text`.
bool contains(const std::string& text, const std::string& part);

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);
// The log lines without their time stamps ("... : text" gives "text").
std::vector<std::string> logTexts(const std::string& logContent);

} // namespace quarn::e2e
