/*
 * Builds the run page as one HTML string from runs already read into PageRun values. runPageHtml
 * writes the head, for reports also the files and the table of runs, then one runSection per run,
 * and last the skipped records. The helpers return finished markup and keep no state between
 * calls; they differ in whether they take plain text or markup. A run is known by its place in
 * input.runs, counted from 1, and its ids start with that number, so the order of the runs must be
 * settled before the page is built.
 */
#include "core/RunPage.h"

#include "core/ErrorCode.h"
#include "core/HexCode.h"
#include "core/HtmlText.h"
#include "core/PageText.h"
#include "core/RunTimeline.h"

#include <algorithm>
#include <limits>

namespace quarn {

namespace {

// The step colours (s0 to s8, in the order of stepColourIndex) are told
// apart also by people who do not see red and green apart.
constexpr const char* kStyle =
    "body{font:14px/1.4 system-ui,sans-serif;margin:16px 24px;color:#222;background:#fff}"
    "h1{font-size:22px;margin:0 0 8px}h2{font-size:19px;margin:28px 0 8px;"
    "border-top:2px solid #888;padding-top:10px}h3{font-size:16px;margin:18px 0 6px}"
    "table{border-collapse:collapse;margin:4px 0}th,td{border:1px solid #ccc;padding:2px 6px;"
    "text-align:left;vertical-align:top}th{background:#eee}td.n{text-align:right}"
    ".path{word-break:break-all;max-width:32em}"
    ".running{background:#fff4c2;border:1px solid #d9b400;padding:6px 10px;font-weight:bold}"
    ".note{background:#f0f0f0;border:1px solid #bbb;padding:6px 10px}"
    ".cols{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}"
    ".facts th{width:11em}"
    ".figures{display:flex;flex-wrap:wrap;gap:8px;margin:0}.figures div{border:1px solid #ccc;"
    "padding:6px 12px;min-width:7em}.figures dt{font-size:12px;color:#555}"
    ".figures dd{margin:0;font-size:22px;font-weight:bold}.figures .bad dd{color:#a00}"
    "tr.failed td{background:#fde8e8}td.res{font-weight:bold;white-space:nowrap}"
    "tr.failed td.res{color:#a00}.failedlist a{margin-right:6px}"
    ".tlbox{overflow-x:auto;border:1px solid #ccc;max-width:100%}"
    ".defs{position:absolute}"
    ".tl text{font:11px sans-serif;fill:#333}.tl .label{font-weight:bold}"
    ".tl .detail{fill:#666;font-size:10px}.axis line{stroke:#d0d0d0}"
    ".axis text{text-anchor:middle}.lane{fill:#fff}.lane.odd{fill:#f3f3f3}"
    ".bar{fill:#bbb}.fbar{fill:#b22}.hatch{fill:url(#hatch)}"
    ".fo{fill:none;stroke:#800;stroke-width:2;stroke-dasharray:4 2}"
    ".left line{stroke:#000;stroke-width:3}.tl .left text{font-weight:bold;fill:#000}"
    ".s0{fill:#56b4e9}.s1{fill:#999}.s2{fill:#cc79a7}.s3{fill:#0072b2}.s4{fill:#009e73}"
    ".s5{fill:#e69f00}.s6{fill:#f0e442}.s7{fill:#d55e00}.s8{fill:#444}"
    ".legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:14px;margin:6px 0}"
    ".legend svg{vertical-align:middle;margin-right:4px}"
    ".muted{color:#666}";

std::string text(const std::string& value) {
    return htmlText(value);
}

// A cell of a number, right-aligned.
std::string numberCell(const std::string& value) {
    // The value goes in as it stands, unlike in cell: callers pass digits, an empty string, or a
    // text that has already been through text().
    return "<td class=\"n\">" + value + "</td>";
}

// Takes plain text and passes it through text() itself, so a caller must not do so first. The
// class name goes in unchanged; with a null cls the attribute is left out.
std::string cell(const std::string& value, const char* cls = nullptr) {
    return std::string("<td") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" +
           text(value) + "</td>";
}

// valueHtml is markup, which lets callers pass a bold exit code or a path span; they put plain
// values through text() before the call. An empty id leaves the attribute out.
std::string factRow(const std::string& name, const std::string& valueHtml,
                    const std::string& id = {}) {
    return "<tr><th>" + name + "</th><td" + (id.empty() ? "" : " id=\"" + text(id) + "\"") + ">" +
           valueHtml + "</td></tr>";
}

// Codes from 65536 up to the largest 32-bit value are written by hexCode8, others in decimal:
// 65535 stays 65535, 65536 goes to hexCode8. A code above 32 bits stays decimal too, because the
// cast would cut off its upper half.
std::string exitCodeText(std::uint64_t code) {
    return code > 0xFFFF && code <= 0xFFFFFFFF ? hexCode8(static_cast<std::uint32_t>(code))
                                               : std::to_string(code);
}

// A word that is not in the list is shown as it was recorded, so an unknown reason is not lost.
// For example, ctrl_c without stoppedAtOnce gives: by Ctrl+C, after the package under way.
std::string stopText(const PageRunEnd& end) {
    const std::string& by = end.stoppedBy;
    const std::string how = by == "ctrl_c"           ? "Ctrl+C"
                            : by == "ctrl_break"     ? "Ctrl+Break"
                            : by == "console_closed" ? "the console closing"
                            : by == "logoff"         ? "a logoff"
                            : by == "shutdown"       ? "a shutdown"
                                                     : by;
    return "by " + how + (end.stoppedAtOnce ? ", at once" : ", after the package under way");
}

// Returns plain text, not markup; runSection and runPageHtml put it through text() when they write
// it. A mode other than check, also the empty one of a run without a start record, is headed Run.
std::string runHeading(const PageRun& run) {
    std::string heading = run.mode == "check" ? "Package check" : "Run";
    if (!run.station.empty())
        heading += " on " + run.station;
    if (run.start)
        heading += ", " + dateTimeText(*run.start);
    return heading;
}

// The run's facts: what it was and how it ended.
std::string factsTable(const PageRun& run, const std::string& id) {
    // A value that the records did not give leaves its row out, so the table has no empty rows for
    // them; the run id is written in any case. Rows with an id carry the run's prefix, such as
    // r1-exitcode.
    std::string h = "<table class=\"facts\">";
    h += factRow("Run id", text(run.runId));
    if (!run.station.empty())
        h += factRow("Station", text(run.station));
    if (!run.operatorName.empty())
        h += factRow("Operator", text(run.operatorName));
    if (!run.programVersion.empty())
        h += factRow("quarn version", text(run.programVersion));
    if (!run.release.empty())
        h += factRow("Product API", text(run.release));
    if (run.mode == "check")
        h += factRow("Mode", "package check (-check), no phone");
    if (!run.connection.empty())
        h += factRow("Connection", text(run.connection));
    if (run.start)
        h += factRow("Start", text(dateTimeText(*run.start)), id + "start");
    if (run.end && run.end->time)
        h += factRow("End", text(dateTimeText(*run.end->time)), id + "end");
    if (run.end)
        h += factRow("Duration", text(durationText(run.end->durationMs)));
    if (run.end) {
        const std::string meaning = exitCodeMeaning(*run.end);
        h += factRow("Exit code",
                     "<b>" + text(exitCodeText(run.end->exitCode)) + "</b>" +
                         (meaning.empty() ? "" : " " + text(meaning)),
                     id + "exitcode");
        if (!run.end->stoppedBy.empty())
            h += factRow("Stopped", text(stopText(*run.end)), id + "stopped");
        if (!run.end->failedListFile.empty())
            h += factRow("Failed list",
                         "<span class=\"path\">" + text(run.end->failedListFile) + "</span>");
        if (!run.end->resumeListFile.empty())
            h += factRow("Resume list",
                         "<span class=\"path\">" + text(run.end->resumeListFile) + "</span>");
    }
    if (!run.logFile.empty())
        h += factRow("Log", "<span class=\"path\">" + text(run.logFile) + "</span>");
    h += "</table>";
    return h;
}

std::string figure(const std::string& id, const char* name, const std::string& value,
                   bool bad = false) {
    return std::string("<div") + (bad ? " class=\"bad\"" : "") + "><dt>" + name + "</dt><dd id=\"" +
           text(id) + "\">" + text(value) + "</dd></div>";
}

// The numbers come from runFigures, which copies the end record when there is one and otherwise
// counts the packages so far, so this list works the same for a run under way.
std::string figuresList(const PageRun& run, const std::string& id) {
    const RunFigures f = runFigures(run);
    std::string h = "<dl class=\"figures\">";
    h += figure(id + "packages", "Packages", std::to_string(f.packages));
    h += figure(id + "done", "Done", std::to_string(f.done));
    h += figure(id + "failed", "Failed", std::to_string(f.failed), f.failed > 0);
    h += figure(id + "notprocessed", run.end ? "Not processed" : "Not processed yet",
                std::to_string(f.notProcessed));
    h += figure(id + "failurerate", "Failure rate", decimalText(f.failureRate, 2) + " %",
                f.failed > 0);
    // No rate exists until a package has ended and a duration above zero is known; a dash stands
    // for it, not a zero.
    h += figure(id + "perhour", "Packages per hour",
                f.packagesPerHour ? decimalText(*f.packagesPerHour, 1) : "-");
    h += "</dl>";
    return h;
}

std::string legend(const PageRun& run) {
    // The planned steps keep their order and come first; a step that ran without being planned is
    // added once, where it is first met. This also serves a run without a start record, whose plan
    // is empty.
    std::vector<std::string> names = run.plannedSteps;
    for (const PagePackage& p : run.packages)
        for (const PageStep& step : p.steps)
            if (std::find(names.begin(), names.end(), step.name) == names.end())
                names.push_back(step.name);
    const auto swatch = [](const std::string& inner) {
        return "<svg width=\"16\" height=\"14\" aria-hidden=\"true\">" + inner + "</svg>";
    };
    std::string h = "<ul class=\"legend\">";
    for (const std::string& name : names)
        h += "<li>" +
             swatch("<rect class=\"s" + std::to_string(stepColourIndex(name)) +
                    "\" width=\"16\" height=\"14\"/>") +
             text(name) + "</li>";
    h += "<li>" +
         swatch("<rect class=\"bar\" width=\"16\" height=\"14\"/><rect class=\"hatch\" "
                "width=\"16\" height=\"14\"/>") +
         "failed step (hatched)</li>";
    h += "<li>" + swatch("<rect class=\"fo\" x=\"1\" y=\"1\" width=\"14\" height=\"12\"/>") +
         "failed package (dashed outline)</li>";
    h += "</ul>";
    return h;
}

std::string phonesTable(const PageRun& run, const std::string& id) {
    std::string h = "<table class=\"phones\"><thead><tr><th>Phone</th><th>Connection</th>"
                    "<th>Done</th><th>Failed</th><th>Yield</th><th>Left the station</th>"
                    "</tr></thead><tbody>";
    for (const PagePhone& phone : run.phones) {
        // The yield is the share of done packages among the ended ones: 9 done and 1 failed give
        // 90 percent. A phone that has ended no package gets a dash, which also avoids a division
        // by zero.
        const std::size_t ended = phone.done + phone.failed;
        const std::string yield =
            ended ? decimalText(
                        100.0 * static_cast<double>(phone.done) / static_cast<double>(ended), 1) +
                        " %"
                  : "-";
        h += "<tr id=\"" + text(id + "phone" + std::to_string(phone.number)) + "\">" +
             numberCell(std::to_string(phone.number)) + cell(phone.connection) +
             numberCell(std::to_string(phone.done)) + numberCell(std::to_string(phone.failed)) +
             numberCell(text(yield)) + cell(phone.left ? "left: " + phone.leftWhy : std::string()) +
             "</tr>";
    }
    h += "</tbody></table>";
    return h;
}

std::string stepsTable(const PageRun& run) {
    std::string h = "<table class=\"steps\"><thead><tr><th>Step</th><th>Packages</th>"
                    "<th>Median</th><th>Longest</th></tr></thead><tbody>";
    for (const StepFigures& step : stepFigures(run))
        h += "<tr>" + cell(step.name) + numberCell(std::to_string(step.packages)) +
             numberCell(text(durationText(step.medianMs))) +
             numberCell(text(durationText(step.longestMs))) + "</tr>";
    h += "</tbody></table>";
    return h;
}

std::string packagesTable(const PageRun& run, const std::string& id) {
    std::string h;
    // The failed packages first, each a link to its row.
    std::string links;
    std::size_t failed = 0;
    for (const PagePackage& p : run.packages)
        if (p.failed) {
            ++failed;
            // The link must be put together just like the row id further down: prefix, p and batch
            // position, such as r1-p7.
            links += "<a href=\"#" + text(id + "p" + std::to_string(p.position)) + "\">" +
                     std::to_string(p.position) + "</a>";
        }
    // This counts failed rows. The Failed figure of a run without an end record counts different
    // package paths instead, so a package that failed at two positions is 2 here and 1 there.
    if (failed)
        h += "<p class=\"failedlist\"><b>" + std::to_string(failed) + " failed:</b> " + links +
             "</p>";
    h += "<table class=\"packages\"><thead><tr><th>#</th><th>Package</th><th>Phone</th>"
         "<th>Result</th><th>Failed step</th><th>Error</th><th>Flash attempts</th>"
         "<th>Duration</th><th>SPR file</th></tr></thead><tbody>";
    for (const PagePackage& p : run.packages) {
        h += "<tr id=\"";
        h += text(id);
        h += 'p';
        h += std::to_string(p.position);
        // Closes the quote of the id opened above, so both branches have to begin with the quote
        // mark.
        h += p.failed ? "\" class=\"failed\">" : "\">";
        h += numberCell(std::to_string(p.position));
        h += cell(p.package, "path");
        h += numberCell(p.phone ? std::to_string(*p.phone) : std::string());
        h += p.failed ? "<td class=\"res\">&#x2717; failed</td>" : "<td class=\"res\">done</td>";
        h += cell(p.failedStep);
        h += cell(p.errorText);
        h += numberCell(std::to_string(p.flashAttempts));
        h += numberCell(text(durationText(p.durationMs)));
        h += cell(p.sprFile, "path");
        h += "</tr>";
    }
    h += "</tbody></table>";
    return h;
}

// number is the run's place counted from 1. It makes both the section id that runsTable links to,
// such as r2, and the prefix r2- that keeps the ids of several runs on one page apart.
std::string runSection(const PageRun& run, std::size_t number, const RunPageInput& input) {
    const std::string id = "r" + std::to_string(number) + "-";
    std::string h = "<section class=\"run\" id=\"r" + std::to_string(number) + "\"><h2>" +
                    text(runHeading(run)) + "</h2>";
    // A finished run gets no notice. Without an end record, input.live decides whether the run is
    // called under way or its end is said to be unknown, as a report read later cannot tell.
    if (!run.end) {
        if (input.live)
            h += "<p class=\"running\" id=\"" + id +
                 "running\">The run is under way: this page reloads itself every " +
                 std::to_string(input.reloadSeconds) + " seconds.</p>";
        else
            h += "<p class=\"note\">No run_end record: the run was still going when its report "
                 "was read, or it ended without one.</p>";
    }
    if (!run.hasStart)
        h += "<p class=\"note\">No run_start record: how the run began is not known.</p>";
    h += "<div class=\"cols\">" + factsTable(run, id) + figuresList(run, id) + "</div>";
    h += "<h3>Timeline</h3>";
    const std::string timeline = timelineSvg(run, id);
    // An empty picture is replaced by a sentence, and the legend goes with it, since it explains
    // nothing but the picture.
    if (timeline.empty()) {
        h += "<p class=\"muted\">No package has ended yet.</p>";
    } else {
        h += "<div class=\"tlbox\">";
        h += timeline;
        h += "</div>";
        h += legend(run);
    }
    // isStation is set as soon as a record names a phone as an object; a run whose records name
    // none has no such table.
    if (run.isStation)
        h += "<h3>Phones</h3>" + phonesTable(run, id);
    h += "<h3>Steps</h3>" + stepsTable(run);
    h += "<h3>Packages</h3>";
    h += packagesTable(run, id);
    h += "</section>";
    return h;
}

std::string runsTable(const std::vector<PageRun>& runs) {
    std::string h = "<table class=\"runs\"><thead><tr><th>Run</th><th>Station</th>"
                    "<th>Start</th><th>Packages</th><th>Done</th><th>Failed</th>"
                    "<th>Duration</th></tr></thead><tbody>";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const PageRun& run = runs[i];
        const RunFigures f = runFigures(run);
        // The link counts from 1 like the loop over runSection in runPageHtml; both must count
        // alike, or the links lead to the wrong run.
        h += "<tr><td><a href=\"#r" + std::to_string(i + 1) + "\">" + std::to_string(i + 1) +
             "</a></td>" + cell(run.station) +
             cell(run.start ? dateTimeText(*run.start) : std::string()) +
             numberCell(std::to_string(f.packages)) + numberCell(std::to_string(f.done)) +
             numberCell(std::to_string(f.failed)) +
             numberCell(f.durationMs ? text(durationText(*f.durationMs)) : std::string()) + "</tr>";
    }
    h += "</tbody></table>";
    return h;
}

std::string problemsSection(const std::vector<ReportProblem>& problems) {
    std::string h = "<section id=\"problems\"><h2>Records skipped</h2><p>These lines are no "
                    "record of a run report, or break its schema; everything else is shown."
                    "</p><table class=\"problems\"><thead><tr><th>File</th><th>Line</th>"
                    "<th>Why</th></tr></thead><tbody>";
    for (const ReportProblem& problem : problems)
        h += "<tr>" + cell(problem.file, "path") +
             numberCell(problem.line ? std::to_string(problem.line) : std::string()) +
             cell(problem.why) + "</tr>";
    h += "</tbody></table></section>";
    return h;
}

} // namespace

void sortNewestFirst(std::vector<PageRun>& runs) {
    // The start time if known, else the earliest time found in the run, else the smallest number,
    // which the descending order puts last.
    const auto key = [](const PageRun& run) {
        if (run.start)
            return run.start->instantMs;
        if (const auto span = runSpan(run))
            return span->fromMs;
        return std::numeric_limits<std::int64_t>::min();
    };
    // Stable, so runs with the same key, such as several without a known time, keep the order they
    // came in.
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const PageRun& a, const PageRun& b) { return key(a) > key(b); });
}

// Tries the run's own error text first, then the fixed sentence for 0, then the message of a known
// ExitCode; empty when none fits, and factsTable then shows the bare number.
std::string exitCodeMeaning(const PageRunEnd& end) {
    if (!end.errorText.empty())
        return end.errorText;
    if (end.exitCode == 0)
        return "The batch ran to its end.";
    // Codes above 2147483647 are not looked up, and the cast below loses nothing, since what gets
    // there fits 32 bits.
    if (end.exitCode > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return {};
    const std::optional<ExitCode> code = exitCodeOf(static_cast<std::uint32_t>(end.exitCode));
    std::string meaning(code ? exitCodeMessage(*code) : std::string_view());
    // Line breaks in the message become blanks, as the meaning goes into one table cell behind the
    // code.
    for (char& c : meaning)
        if (c == '\n')
            c = ' ';
    return meaning;
}

std::string runPageHtml(const RunPageInput& input) {
    // The page reloads only while its first run has no end record. Once the end is there, the page
    // made then carries no refresh, and a browser that loads it stops asking.
    const bool reload = input.live && !input.runs.empty() && !input.runs.front().end;
    std::string title;
    if (input.fromReports) {
        title = "quarn: " + std::to_string(input.runs.size()) + " run" +
                (input.runs.size() == 1 ? "" : "s");
    } else if (!input.runs.empty()) {
        title = "quarn: " + runHeading(input.runs.front()) + (reload ? " (under way)" : "");
    } else {
        title = "quarn";
    }
    std::string h = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
    if (reload)
        h +=
            "<meta http-equiv=\"refresh\" content=\"" + std::to_string(input.reloadSeconds) + "\">";
    h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
    h += "<meta name=\"generator\" content=\"quarn " + text(input.programVersion) + "\">";
    h += "<title>" + text(title) + "</title><style>" + kStyle + "</style></head><body>";
    h += timelineDefinitions();
    h += "<h1>" + text(title) + "</h1>";
    if (input.fromReports) {
        h += "<p>From " + std::to_string(input.files.size()) + " report file" +
             (input.files.size() == 1 ? "" : "s") + ":";
        for (std::size_t i = 0; i < input.files.size(); ++i)
            h += (i ? ", " : " ") + std::string("<span class=\"path\">") + text(input.files[i]) +
                 "</span>";
        // This function does not sort: the sentence holds only if the caller has run
        // sortNewestFirst on the runs.
        h += ". Newest run first.</p>";
        if (!input.problems.empty())
            h += "<p class=\"note\">Lines of the reports were skipped: they are <a "
                 "href=\"#problems\">listed at the end</a>.</p>";
        h += runsTable(input.runs);
    }
    for (std::size_t i = 0; i < input.runs.size(); ++i)
        h += runSection(input.runs[i], i + 1, input);
    // The same condition as for the note with the link near the top; if they differed, that link
    // could lead nowhere.
    if (input.fromReports && !input.problems.empty())
        h += problemsSection(input.problems);
    h += "</body></html>\n";
    return h;
}

} // namespace quarn
