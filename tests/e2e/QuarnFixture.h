// The fixture that every end-to-end fixture builds on: a run of quarn in a
// folder of the test's own, then what the run left to read back.

#pragma once

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn::e2e {

class QuarnFixture : public ::testing::Test {
  protected:
    // Runs quarn (in the folder, unless the setup names another working
    // directory) after emptying the simulated phone's journal, then reads
    // back the journal and the log.
    RunResult runAndRead(RunSetup setup);
    // Reads back the journal and the log of a run made otherwise.
    void readBack();

    // Removes every log of the ring from the log folder: a log left by an
    // earlier run would give the next one another number.
    void removeLogs() const;

    // The journal position of the first line from `from` on that starts so;
    // journal_.size() when there is none.
    std::size_t find(const std::string& start, std::size_t from = 0) const;
    // The journal line at `index`; empty past the end, so that a test of a
    // run that went wrong fails instead of reading beyond the journal.
    const std::string& journalAt(std::size_t index) const;
    // How many journal lines start so.
    std::size_t count(const std::string& start) const;
    bool journalHas(const std::string& start) const;
    // The journal lines that start so.
    std::vector<std::string> journalLines(const std::string& start) const;

    // Whether a log line (without its time stamp) is exactly `text`.
    bool logHas(const std::string& text) const;
    // Whether a log line (without its time stamp) starts so.
    bool logHasStart(const std::string& start) const;
    // How many log lines (without their time stamps) are exactly `text`.
    std::size_t logged(const std::string& text) const;
    // The log lines of the variant that carry its label, without it.
    std::vector<std::string> variantLines(const std::string& label) const;

    // The text of a -vf list of packages of the folder, as quarn writes its lists.
    std::string listOf(const std::vector<std::string>& names) const;

    TempDir dir_;
    std::string logFolder_ = dir_.path(); // where the run logs (-pl)
    std::string journalFile_ = dir_.file("journal.txt");

    // What the last run left.
    std::string journalText_;
    std::vector<std::string> journal_;
    std::string logContent_;            // quarn_00.log of the log folder
    std::vector<std::string> logLines_; // its lines, time stamps kept
    std::vector<std::string> log_;      // its lines without their time stamps
};

} // namespace quarn::e2e
