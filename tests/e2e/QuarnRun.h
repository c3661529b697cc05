#pragma once

// Support for end-to-end tests: start quarn.exe as a user would, with the
// simulated Product API, and look at what it leaves behind.

#include "TestFiles.h"
#include "TextLines.h"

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
// this process joins that console for the moment. With `heldFile`, the file
// of a call that the stand-in holds in quarn, each press waits until
// quarn's handlers have had the one before, and the last has been had on
// return, so that the call can go on. False when it could not.
bool pressConsoleKeys(unsigned long processId, int presses, const std::string& heldFile = {});

// Waits until the file exists, up to `timeLimitMs`; true when it does.
bool waitForFile(const std::string& path, unsigned long timeLimitMs);

// Waits until a file of `folder` whose name starts with `nameStart` holds
// `text`, up to `timeLimitMs`; true when one does.
bool waitForText(const std::string& folder, const std::string& nameStart, const std::string& text,
                 unsigned long timeLimitMs);

using test::copyFolder;
using test::fileExists;
using test::readFile;
using test::samplesFolder;
using test::TempDir;
using test::testDataFolder;
using test::writeFile;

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

using test::contains;
using test::countLinesStarting;
using test::findLineStarting;
using test::lines;
using test::logTexts;

// True when the system code page carries `text` exactly: neither "?" nor a
// best-fit look-alike in its place.
bool inCodePage(const std::wstring& text);

} // namespace quarn::e2e
