/*
 * Merges the given run reports into one HTML page. The options and the page's writability are
 * checked first, then each report is read into a shared collection of runs and a shared list of
 * problems. Unreadable files and problem records become warnings and the work goes on, while a
 * page that cannot be written ends it with an ErrorCode. Paths stay in the code page for the
 * console and are converted to UTF-8 for the page.
 */
#include "driver/ReportsPage.h"

#include "core/ErrorCode.h"
#include "core/RunPage.h"
#include "core/RunReportReader.h"
#include "output/ConsoleOutput.h"
#include "output/RunReportFile.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"

namespace quarn {

namespace {

// A text of a record on the console: what a record holds never reaches the
// console as a control sequence (or as UTF-8 that the code page would garble).
std::string consoleSafe(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        // Works byte by byte, so a UTF-8 character of two bytes comes out as two question marks.
        if (byte < 0x20 || byte >= 0x7F)
            c = '?';
    }
    return safe;
}

std::string plural(std::size_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

} // namespace

int runReportsPage(const std::string& version, CommandLine& commandLine) {
    validateReportsPage(commandLine, systemPaths());
    const std::string& page = commandLine.options.runPagePath;
    // Checked before the reports are read, so that an unusable page path is refused before any
    // warning is shown.
    if (!canReplaceFile(page))
        throw ErrorCode(kRunReportUnusable, "The given run page file cannot be written.");

    ReportRuns runs;
    std::vector<ReportProblem> problems;
    writeLine("Run reports : " + plural(commandLine.reportFiles.size(), "file"));
    for (const std::string& file : commandLine.reportFiles) {
        // The problem list spans all files; starting at its earlier size shows just this file's.
        // With 3 problems already listed and 2 added, entries 3 and 4 are printed.
        const std::size_t before = problems.size();
        if (const std::optional<std::string> content = systemPaths().readFile(file))
            readReportFile(file, *content, runs, problems);
        else
            problems.push_back({file, 0, "the file cannot be read"});
        for (std::size_t i = before; i < problems.size(); ++i) {
            const ReportProblem& problem = problems[i];
            writeLine("WARNING: " + file +
                      (problem.line ? " line " + std::to_string(problem.line) : std::string()) +
                      ": " + consoleSafe(problem.why) + (problem.line ? ": skipped." : "."));
        }
    }

    // The page is UTF-8; the paths are in the code page.
    RunPageInput input;
    input.fromReports = true;
    input.programVersion = version;
    for (const std::string& file : commandLine.reportFiles)
        input.files.push_back(ansiToUtf8(file));
    for (ReportProblem& problem : problems)
        problem.file = ansiToUtf8(problem.file);
    // The list is moved from here on; the warnings above were its last use on the console.
    input.problems = std::move(problems);
    std::size_t packages = 0;
    for (const ReportRunRecords& run : runs.runs()) {
        input.runs.push_back(pageRun(run));
        packages += input.runs.back().packages.size();
    }
    sortNewestFirst(input.runs);
    if (!replaceWholeFile(page, runPageHtml(input)))
        throw ErrorCode(kRunReportUnusable, "The run page could not be written: " + page);
    writeLine("Run page : " + page + " (" + plural(input.runs.size(), "run") + ", " +
              plural(packages, "package") + ")");
    return 0;
}

} // namespace quarn
