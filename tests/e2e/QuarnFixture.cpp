/*
 * Runs quarn and keeps what it left in members that the query methods search. runAndRead clears
 * the journal, runs, and calls readBack, which replaces the journal and log members together, so
 * the queries see only the last reading. Log queries work on the lines without their time stamps.
 */
#include "QuarnFixture.h"

#include <windows.h>

#include <algorithm>

namespace quarn::e2e {

RunResult QuarnFixture::runAndRead(RunSetup setup) {
    if (setup.workingDirectory.empty())
        setup.workingDirectory = dir_.path();
    DeleteFileA(journalFile_.c_str());
    RunResult result = runQuarn(setup);
    readBack();
    return result;
}

void QuarnFixture::readBack() {
    journalText_ = readFile(journalFile_);
    journal_ = lines(journalText_);
    // Only number 00 is read, so a run that logs under another number is not seen here.
    logContent_ = readFile(logFolder_ + "quarn_00.log");
    logLines_ = lines(logContent_);
    log_ = logTexts(logContent_);
}

void QuarnFixture::removeLogs() const {
    // Covers quarn_00.log to quarn_99.log; numbers below 10 get a leading zero.
    for (int n = 0; n < 100; ++n)
        DeleteFileA(
            (logFolder_ + "quarn_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".log")
                .c_str());
}

std::size_t QuarnFixture::find(const std::string& start, std::size_t from) const {
    return findLineStarting(journal_, start, from);
}

const std::string& QuarnFixture::journalAt(std::size_t index) const {
    // Static, because the method returns a reference that must stay valid after the call.
    static const std::string none;
    return index < journal_.size() ? journal_[index] : none;
}

std::size_t QuarnFixture::count(const std::string& start) const {
    return countLinesStarting(journal_, start);
}

bool QuarnFixture::journalHas(const std::string& start) const {
    return find(start) != journal_.size();
}

std::vector<std::string> QuarnFixture::journalLines(const std::string& start) const {
    return test::linesStarting(journal_, start);
}

bool QuarnFixture::logHas(const std::string& text) const {
    return test::hasLine(log_, text);
}

bool QuarnFixture::logHasStart(const std::string& start) const {
    return countLinesStarting(log_, start) != 0;
}

std::size_t QuarnFixture::logged(const std::string& text) const {
    return static_cast<std::size_t>(std::count(log_.begin(), log_.end(), text));
}

std::vector<std::string> QuarnFixture::variantLines(const std::string& label) const {
    return test::linesAfter(log_, label);
}

std::string QuarnFixture::listOf(const std::vector<std::string>& names) const {
    std::string text;
    for (const auto& name : names)
        text += dir_.file(name) + "\r\n";
    return text;
}

} // namespace quarn::e2e
