// The run's page from run report records: the schema check of records read
// back, the reader that names what it skips, the figures, the timeline and
// the HTML, made of records as the report writer makes them.

#include "core/ErrorCode.h"
#include "core/HtmlText.h"
#include "core/JsonSchema.h"
#include "core/Options.h"
#include "core/RunPage.h"
#include "core/RunReport.h"
#include "core/RunReportReader.h"
#include "core/RunReportSchema.h"
#include "core/RunTimeline.h"
#include "core/StationMessage.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <set>

namespace quarn {
namespace {

using Json = nlohmann::json;

// Lower-case on purpose of the schema, which refuses the same id in capitals in a case below. It
// holds hex digits and hyphens alone, so it can also serve as a regular expression that matches
// itself.
const std::string kRunId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Handed to the report writer as its text function; it returns the text unchanged, so names appear
// in the records as the tests give them.
std::string same(const std::string& text) {
    return text;
}

// The line helpers below share this writer, so their records carry one run id and the reader
// gathers them into one run. It is initialised after kRunId, which it uses, because both stand in
// this file in that order.
const RunReportLines kLines(same, {kRunId, "LINE-PC-07", "op", false});

// A time on one fixed morning, 60 minutes ahead of UTC. Nothing is carried from seconds to minutes
// here, so callers split larger values themselves: 90 s is passed as at(1, 30).
ReportTime at(int minute, int second, int millisecond = 0) {
    return {2024, 3, 9, 9, minute, second, millisecond, 60};
}

// The run starts at 09:00:00 and names four packages, which agrees with the count of 4 in the
// package records and, by default, in the run's end. Phones are listed only for the tests that
// need them.
std::string runStartLine(std::vector<std::string> phones = {}) {
    RunStartRecord r;
    r.time = at(0, 0);
    r.programVersion = "1.0.0.8";
    r.logFilePath = "C:\\line\\quarn_00.log";
    r.productApiPath = "C:\\api\\pa_root.dll";
    r.release = ReleaseInfo{"Product API", "2.1"};
    r.options.connectionString = "BUS_NAME:USB";
    r.options.phoneConnections = phones;
    r.options.variantPackages = {"a", "b", "c", "d"};
    return kLines.runStart(r);
}

// A package of two steps from `start` (seconds after 09:00), each `seconds` long.
VariantRecord variantRecord(std::size_t position, int start, int seconds, bool failed,
                            const std::string& package = {}) {
    // For start 10 and seconds 5, loading begins at 09:00:10, flashing at 09:00:15, and the
    // record's own time is 09:00:20 with a duration of 10000 ms.
    VariantRecord r;
    r.package = package.empty() ? "C:\\p\\P" + std::to_string(position) + ".vpl" : package;
    r.position = position;
    r.count = 4;
    r.steps.push_back({"load_package", at(start / 60, start % 60), seconds * 1000, true});
    const int second = start + seconds;
    // The second step begins when the first ends. A failed package fails here, while its loading
    // still counts as successful.
    r.steps.push_back(
        {"flashing_and_settings", at(second / 60, second % 60), seconds * 1000, !failed});
    r.flashAttempts = 1;
    r.durationMs = 2 * seconds * 1000;
    const int end = start + 2 * seconds;
    // The record is stamped with the end of the package, not its start; the start can be found
    // from the first step.
    r.time = at(end / 60, end % 60);
    r.succeeded = !failed;
    // The error is set for a failed package alone, since the schema refuses both a failed package
    // without an error and a done one that has it.
    if (failed)
        r.failure = ReportFailure{0x80004005, "Flash broke (0x80004005)"};
    return r;
}

std::string variantLine(std::size_t position, int start, int seconds, bool failed,
                        std::optional<std::size_t> phone = std::nullopt,
                        const std::string& package = {}) {
    const std::string line =
        kLines.variant(variantRecord(position, start, seconds, failed, package));
    // Without a phone the line stays as the writer made it, as in a run that uses a single
    // connection.
    if (!phone)
        return line;
    // The phone is added to the finished line afterwards. Phone 2 gets DEVICE_INDEX:2 and the log
    // quarn_02.log, so number, connection and log agree.
    return *variantLineWithPhone(line, *phone,
                                 "BUS_NAME:USB DEVICE_INDEX:" + std::to_string(*phone),
                                 "C:\\line\\quarn_0" + std::to_string(*phone) + ".log");
}

// The end lies at 09:05:00, which is 300000 ms after the start that runStartLine writes. A test
// that changes one of these has to change the other.
std::string runEndLine(std::size_t succeeded, std::size_t failed, std::size_t notProcessed,
                       std::uint32_t exitCode = 0, std::size_t count = 4) {
    RunEndRecord r;
    r.time = at(5, 0);
    r.variantCount = count;
    r.succeeded = succeeded;
    r.failed = failed;
    r.notProcessed = notProcessed;
    r.exitCode = exitCode;
    r.durationMs = 300000;
    return kLines.runEnd(r);
}

// Sends the lines through the real reader as the text of one file, so a record that breaks the
// schema shows up here and not as an odd figure later.
ReportRuns runsOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    ReportRuns runs;
    std::vector<ReportProblem> problems;
    readReportFile("r.jsonl", text, runs, problems);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front().why;
    return runs;
}

// For tests of a single run: since the helpers share one run id, the lines must come out as
// exactly one run before they are turned into page data.
PageRun onlyRun(const std::vector<std::string>& lines) {
    const ReportRuns runs = runsOf(lines);
    EXPECT_EQ(runs.runs().size(), 1u);
    return pageRun(runs.runs().front());
}

// The names of the elements that the page opens, in order; and whether
// every element but the void ones is closed in the order it was opened.
struct Markup {
    std::vector<std::string> tags;
    bool balanced = true;
};
Markup markupOf(const std::string& html) {
    // These elements have no closing tag, so they are listed in `tags` but must not be put on the
    // stack of open ones.
    static const std::set<std::string> voidElements = {"meta", "br", "img", "input", "link", "hr"};
    Markup markup;
    std::vector<std::string> open;
    // The three groups are the slash of a closing tag, the name, and the slash of a self-closing
    // tag. The middle part is lazy so that the last slash falls into the third group. A doctype or
    // comment does not match, because a letter has to follow the bracket.
    const std::regex tag("<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*?(/?)>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        if ((*it)[1] == "/") {
            // A closing tag must match the element opened last. For a mismatch nothing is taken
            // off the stack, and `balanced` stays false from then on.
            if (open.empty() || open.back() != name)
                markup.balanced = false;
            else
                open.pop_back();
            continue;
        }
        markup.tags.push_back(name);
        if ((*it)[3] != "/" && !voidElements.count(name))
            open.push_back(name);
    }
    // Elements still open at the end of the text also make the page unbalanced.
    markup.balanced = markup.balanced && open.empty();
    return markup;
}

TEST(RunPageSchema, TheBuiltInSchemaIsTheRepositorysAndEveryKeywordIsKnown) {
    const std::string file =
        test::readFile(test::testDataFolder() + "../../schema/run-report.schema.json");
    // Stops on an empty file, so that the comparison below is made against real text.
    ASSERT_FALSE(file.empty());
    // The schema built into the program and the file in the repository must agree byte for byte; a
    // change to one alone fails here.
    EXPECT_EQ(runReportSchemaText(), file);
    // The constructor throws SchemaNotSupported on a rule that the validator does not know, so
    // this also fails when the schema gains a keyword before the validator does.
    EXPECT_NO_THROW(JsonSchema{file});
}

TEST(RunPageSchema, RecordsAsTheWriterMakesThemFollowIt) {
    // A run start with and without phones, a done package, a failed one with a phone, and a run
    // end: the optional parts are covered as well as the plain records.
    for (const std::string& line :
         {runStartLine(), runStartLine({"BUS_NAME:USB DEVICE_INDEX:1"}),
          variantLine(1, 0, 5, false), variantLine(2, 10, 5, true, 2), runEndLine(3, 1, 0)}) {
        const auto violations = runReportSchema().validate(Json::parse(line));
        EXPECT_TRUE(violations.empty()) << line << "\n" << violations.front().what;
    }
}

TEST(RunPageSchema, EachBrokenRuleIsFoundWhereItIs) {
    // Both records are valid before the change, as the test above shows for records of their kind,
    // so a violation comes from the one thing that a case alters.
    const Json variant = Json::parse(variantLine(2, 10, 5, true));
    const Json end = Json::parse(runEndLine(3, 1, 0));
    struct Case {
        const char* what;
        Json record;
        // The path to the offending value inside the record; an empty path is the record itself. A
        // missing key or one too many is reported at the object concerned, so a surplus key in the
        // first step gives /steps/0.
        const char* where;
    };
    // Takes the record by value, so the changes of one case do not reach the next.
    auto changed = [](Json record, const std::function<void(Json&)>& change) {
        change(record);
        return record;
    };
    // Limits are tried just past their edge where there is one: 4294967296 is 2^32, one more than
    // 32 bits can hold, and 100.5 is just over the highest rate.
    const Case cases[] = {
        {"an unknown kind", changed(end, [](Json& r) { r["record"] = "run_middle"; }), "/record"},
        {"a key too many", changed(end, [](Json& r) { r["colour"] = "red"; }), ""},
        {"a required key missing", changed(end, [](Json& r) { r.erase("exit_code"); }), ""},
        {"a count below 0", changed(end, [](Json& r) { r["failed"] = -1; }), "/failed"},
        {"a rate above 100", changed(end, [](Json& r) { r["failure_rate"] = 100.5; }),
         "/failure_rate"},
        {"an exit code beyond 32 bits",
         changed(end, [](Json& r) { r["exit_code"] = 4294967296ULL; }), "/exit_code"},
        {"a count that is no integer", changed(end, [](Json& r) { r["succeeded"] = 1.5; }),
         "/succeeded"},
        {"a time without its offset",
         changed(end, [](Json& r) { r["time"] = "2024-03-09T09:05:00.000"; }), "/time"},
        {"a run id in capitals",
         changed(end, [](Json& r) { r["run_id"] = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }),
         "/run_id"},
        {"an error code without its text",
         changed(end, [](Json& r) { r["error_code"] = "0x00000002"; }), ""},
        {"a step of no known name",
         changed(variant, [](Json& r) { r["steps"][1]["name"] = "flash"; }), "/steps/1/name"},
        {"a key in a step", changed(variant, [](Json& r) { r["steps"][0]["note"] = 1; }),
         "/steps/0"},
        {"a failed package without its error",
         changed(variant, [](Json& r) { r.erase("error_text"); }), ""},
        {"a done package with an error", changed(variant, [](Json& r) { r["result"] = "done"; }),
         ""},
        {"flash bytes without the file count",
         changed(variant, [](Json& r) { r["flash_bytes"] = 10; }), ""},
        {"a phone without its log",
         changed(variant,
                 [](Json& r) {
                     r["phone"] = {{"number", 1}, {"connection", "USB"}};
                 }),
         "/phone"},
        {"a position of 0", changed(variant, [](Json& r) { r["position"] = 0; }), "/position"},
        {"a record that is a list", Json::array({1, 2}), ""},
    };
    for (const auto& c : cases) {
        const auto violations = runReportSchema().validate(c.record);
        ASSERT_FALSE(violations.empty()) << c.what;
        // One change can break several rules at once, so it is enough that one violation names the
        // expected place, whichever comes first.
        const bool named =
            std::any_of(violations.begin(), violations.end(),
                        [&](const SchemaViolation& v) { return v.where == c.where; });
        EXPECT_TRUE(named) << c.what << ": first at " << violations.front().where << " "
                           << violations.front().what;
    }
}

// Refusal comes when the schema is loaded, before a record is checked. A validator that passed
// over an unknown rule would accept records that the rule forbids. The second schema has its
// unknown keyword inside a property, so nested schemas must be looked at too.
TEST(RunPageSchema, ASchemaWithARuleTheValidatorDoesNotKnowIsRefused) {
    for (const char* schema : {
             R"({"type": "object", "uniqueItems": true})",
             R"({"properties": {"a": {"format": "date-time"}}})",
             R"({"$ref": "#/$defs/missing"})",
             R"({"$ref": "https://example.invalid/other.json"})",
             R"({"type": "text"})",
             R"({"pattern": "(unclosed"})",
             R"(not json)",
         })
        EXPECT_THROW(JsonSchema{schema}, SchemaNotSupported) << schema;
    // A schema that leads to itself without end gives a violation, not a crash.
    const JsonSchema loop(R"({"$defs": {"a": {"$ref": "#/$defs/a"}}, "$ref": "#/$defs/a"})");
    // The reference leads to a definition that exists, so loading succeeds, and the endless loop
    // is met only when a value is checked.
    EXPECT_FALSE(loop.validate(Json(1)).empty());
}

TEST(RunPageReader, SkippedLinesAreNamedByFileAndLineAndTheRestIsKept) {
    const std::string text = runStartLine() + "\n" + variantLine(1, 0, 5, false) + "\r\n" +
                             "{\"record\": \"variant\", \"run_id\": \"x\"\n" + "\n" +
                             variantLine(2, 10, 5, true) + "\n" + "[1, 2]\n" +
                             "{\"record\":\"run_end\"}\n" + runEndLine(1, 1, 2) +
                             "\n{\"record\":\"run_st"; // cut by a crash
    ReportRuns runs;
    std::vector<ReportProblem> problems;
    readReportFile("C:\\share\\line1.jsonl", text, runs, problems);
    std::vector<std::size_t> lines;
    for (const ReportProblem& p : problems) {
        EXPECT_EQ(p.file, "C:\\share\\line1.jsonl");
        lines.push_back(p.line);
    }
    EXPECT_EQ(lines, (std::vector<std::size_t>{3, 4, 6, 7, 9}));
    EXPECT_TRUE(problems[0].why.starts_with("not JSON")) << problems[0].why;
    EXPECT_TRUE(problems[3].why.starts_with("does not follow the run report's schema"))
        << problems[3].why;
    // The good records around the bad lines still form one run, with its start, two packages and
    // its end.
    ASSERT_EQ(runs.runs().size(), 1u);
    const ReportRunRecords& run = runs.runs().front();
    EXPECT_TRUE(run.start.has_value());
    EXPECT_EQ(run.variants.size(), 2u);
    EXPECT_TRUE(run.end.has_value());
}

TEST(RunPageReader, RunsAreGatheredByIdAndARecordReadTwiceCountsOnce) {
    const std::string other = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
    // Gives a line the second run's id by replacing the first one in the finished text; everything
    // else in the record stays the same.
    auto ofOther = [&](std::string line) {
        return std::regex_replace(line, std::regex(kRunId), other);
    };
    ReportRuns runs;
    std::vector<ReportProblem> problems;
    // The records of the two runs alternate, so they can be told apart by their id alone, not by
    // their position in the file.
    const std::string first = runStartLine() + "\n" + ofOther(runStartLine()) + "\n" +
                              variantLine(1, 0, 5, false) + "\n" +
                              ofOther(variantLine(1, 0, 5, false)) + "\n";
    // The same file given twice, and the rest of the first run in another.
    readReportFile("a.jsonl", first, runs, problems);
    // The same text under another file name. Repeated records add nothing to the runs and are not
    // reported as problems either.
    readReportFile("a-copy.jsonl", first, runs, problems);
    readReportFile("b.jsonl", variantLine(2, 10, 5, true) + "\n" + runEndLine(1, 1, 2) + "\n", runs,
                   problems);
    EXPECT_TRUE(problems.empty());
    // Runs stand in the order in which their first record was read.
    ASSERT_EQ(runs.runs().size(), 2u);
    EXPECT_EQ(runs.runs()[0].runId, kRunId);
    // Package 1 was read twice and package 2 once, from another file: two packages, not three.
    EXPECT_EQ(runs.runs()[0].variants.size(), 2u);
    EXPECT_TRUE(runs.runs()[0].end.has_value());
    EXPECT_EQ(runs.runs()[1].runId, other);
    EXPECT_EQ(runs.runs()[1].variants.size(), 1u);
}

TEST(RunPageReader, AFileOfNoRecordsNamesAHundredLinesAndCountsTheRest) {
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "garbage\n";
    ReportRuns runs;
    std::vector<ReportProblem> problems;
    readReportFile("x.bin", text, runs, problems);
    // The extra entry is the one that sums up the remaining lines. The assertion also guards the
    // fixed index 99 below.
    ASSERT_EQ(problems.size(), kMaxProblemsPerFile + 1);
    EXPECT_EQ(problems[99].line, 100u);
    EXPECT_EQ(problems.back().line, 0u);
    EXPECT_TRUE(problems.back().why.starts_with("150 more lines")) << problems.back().why;
}

TEST(RunPageFigures, FromTheRunEndWhenThereIsOneElseFromThePackagesSoFar) {
    // The packages run one after the other, each for 60 s: they end at 09:01, 09:02 and 09:03.
    const std::vector<std::string> sofar = {runStartLine(), variantLine(1, 0, 30, false),
                                            variantLine(2, 60, 30, true),
                                            variantLine(3, 120, 30, false)};
    // Packages, done, failed, not processed: the same counts either way.
    const auto counts = [](const RunFigures& f) {
        return std::vector<std::uint64_t>{f.packages, f.done, f.failed, f.notProcessed};
    };
    const RunFigures live = runFigures(onlyRun(sofar));
    // The run start names four packages and three have a record, so one is not processed yet.
    EXPECT_EQ(counts(live), (std::vector<std::uint64_t>{4, 2, 1, 1}));
    // The rate is taken over the four packages of the run, not over the three finished: 1 of 4 is
    // 25 percent.
    EXPECT_DOUBLE_EQ(live.failureRate, 25.0);
    // Three packages in the three minutes from the run's start to the last record.
    ASSERT_TRUE(live.packagesPerHour.has_value());
    EXPECT_NEAR(*live.packagesPerHour, 60.0, 0.01);

    std::vector<std::string> ended = sofar;
    ended.push_back(runEndLine(2, 1, 1, 46));
    const RunFigures end = runFigures(onlyRun(ended));
    EXPECT_EQ(counts(end), (std::vector<std::uint64_t>{4, 2, 1, 1}));
    EXPECT_EQ(end.durationMs, 300000);
    // Two done and one failed make three packages in the 300000 ms of the run end: 3 in 5 minutes
    // is 36 an hour. The package not processed does not count, and the last package's time no
    // longer matters.
    EXPECT_NEAR(*end.packagesPerHour, 36.0, 0.01);
}

TEST(RunPageFigures, StepsHaveTheirMedianAndLongest) {
    // Loading takes 1, 4, 2 and 10 s. The values are not in order, so a median taken without
    // sorting would come out as another number: sorted they are 1, 2, 4, 10, with the middle
    // between 2 and 4.
    PageRun run =
        onlyRun({runStartLine(), variantLine(1, 0, 1, false), variantLine(2, 10, 4, false),
                 variantLine(3, 30, 2, false), variantLine(4, 50, 10, false)});
    const std::vector<StepFigures> steps = stepFigures(run);
    ASSERT_GE(steps.size(), 1u);
    EXPECT_EQ(steps[0].name, "load_package");
    EXPECT_EQ(steps[0].packages, 4u);
    EXPECT_EQ(steps[0].medianMs, 3000); // between 2 s and 4 s
    EXPECT_EQ(steps[0].longestMs, 10000);
}

TEST(RunPageFigures, EachPhoneHasItsYieldAndAPhoneWhoseProcessEndedHasLeft) {
    // Built by hand because variantRecord would add its two steps. This package has no steps at
    // all, just an error that tells of the end of the phone's process.
    std::string died = kLines.variant([] {
        VariantRecord r;
        r.package = "C:\\p\\P4.vpl";
        r.position = 4;
        r.count = 4;
        r.time = at(2, 0);
        r.failure = ReportFailure{49, "The phone process ended unexpectedly, exit code 5."};
        return r;
    }());
    died = *variantLineWithPhone(died, 3, "BUS_NAME:USB DEVICE_INDEX:3", "C:\\line\\q3.log");
    // The phones are those the run start names, in that order, so phone 3 is listed although it
    // has no ordinary package. A package's phone number minus one is the index here.
    const PageRun run =
        onlyRun({runStartLine({"BUS_NAME:USB DEVICE_INDEX:1", "BUS_NAME:USB DEVICE_INDEX:2",
                               "BUS_NAME:USB DEVICE_INDEX:3"}),
                 variantLine(1, 0, 5, false, 1), variantLine(2, 0, 5, true, 2),
                 variantLine(3, 20, 5, false, 1), died});
    ASSERT_EQ(run.phones.size(), 3u);
    EXPECT_EQ(run.phones[0].done, 2u);
    EXPECT_EQ(run.phones[0].failed, 0u);
    EXPECT_EQ(run.phones[1].done, 0u);
    EXPECT_EQ(run.phones[1].failed, 1u);
    // A package that failed in flashing does not make its phone leave; the ended process of phone
    // 3 does, and its error text becomes the reason.
    EXPECT_FALSE(run.phones[1].left);
    EXPECT_TRUE(run.phones[2].left);
    EXPECT_EQ(run.phones[2].leftWhy, "The phone process ended unexpectedly, exit code 5.");

    // The run's end, once it names the phones, has the last word.
    Json end = Json::parse(runEndLine(2, 2, 0));
    // The outer braces make a list, here of one phone. Phone 1 has no entry in it.
    end["phones"] = {{{"number", 2},
                      {"done", 7},
                      {"failed", 1},
                      {"left", true},
                      {"why", "Transition to online state failed."}}};
    ReportRuns runs =
        runsOf({runStartLine({"BUS_NAME:USB DEVICE_INDEX:1", "BUS_NAME:USB DEVICE_INDEX:2"}),
                variantLine(1, 0, 5, true, 2)});
    // The changed record goes straight into the gathered runs instead of through text and the
    // reader.
    runs.add(end);
    const PageRun ended = pageRun(runs.runs().front());
    // The package records alone would give phone 2 no done package and one failed. The end's own
    // count of 7 replaces that instead of being added to it.
    EXPECT_EQ(ended.phones[1].done, 7u);
    EXPECT_TRUE(ended.phones[1].left);
    EXPECT_EQ(ended.phones[1].leftWhy, "Transition to online state failed.");
}

TEST(RunPageTimeline, TicksFallOnRoundClockTimesAndBarsWhereTheirPackagesBegan) {
    // The span starts 7 s past the minute, so its first instant is not itself a round time.
    const RunSpan span{parsePageTime("2024-03-09T09:00:07.000+01:00")->instantMs,
                       parsePageTime("2024-03-09T09:20:00.000+01:00")->instantMs, 60};
    // The second argument is the length of a typical package in milliseconds, from which the scale
    // takes its width.
    const TimelineScale scale = timelineScale(span, 30000);
    const TimelineTicks ticks = timelineTicks(scale, span.toMs);
    ASSERT_FALSE(ticks.instantsMs.empty());
    EXPECT_EQ(ticks.intervalMs % 1000, 0);
    // Instants are in UTC, so one hour is added to test the local time at +01:00. With an interval
    // longer than an hour, ticks that are round in UTC need not be round on the station's clock.
    for (std::int64_t tick : ticks.instantsMs)
        EXPECT_EQ((tick + 3600000) % ticks.intervalMs, 0) << tick;
    // Rounding has to go up: a tick at 09:00:00 would lie before the span, which begins at
    // 09:00:07.
    EXPECT_GE(ticks.instantsMs.front(), span.fromMs);
    EXPECT_GE(static_cast<double>(ticks.intervalMs) * scale.pxPerMs, 90.0);
    // A typical package of 30 s is wide enough to show its steps.
    EXPECT_GE(30000 * scale.pxPerMs, 24.0);

    // Starts 60 and 180 s apart; the second package is longer, so that its
    // end is not where its start would put it.
    const PageRun run = onlyRun({runStartLine(), variantLine(1, 0, 30, false),
                                 variantLine(2, 60, 60, true), variantLine(3, 240, 30, false)});
    // The prefix goes in front of the element ids, so the bars looked up below are r1-b1 to r1-b3.
    const std::string svg = timelineSvg(run, "r1-");
    // The packages end at 60, 180 and 300 s. Bars placed by their ends would have equal gaps and a
    // ratio of 1, which the last check would catch.
    std::vector<double> xs;
    for (int position = 1; position <= 3; ++position) {
        std::smatch m;
        // Reads the bar's left edge from the SVG text. The expression depends on the order of the
        // markup: the id, then the title, then a rect with its class before its x.
        const std::regex bar("id=\"r1-b" + std::to_string(position) +
                             "\"><title>[^<]*</title><rect class=\"bar[^\"]*\" x=\"([0-9.]+)\"");
        ASSERT_TRUE(std::regex_search(svg, m, bar)) << position;
        xs.push_back(std::stod(m[1]));
    }
    // Starts at 0, 60 and 240 s: the gaps are as one to three.
    EXPECT_NEAR((xs[2] - xs[1]) / (xs[1] - xs[0]), 3.0, 0.05);
}

TEST(RunPageHtml, TextFromRecordsIsShownAsText) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // Broken UTF-8 gives one replacement character for each byte, so the two bytes of an overlong
    // form give two and a surrogate's three give three. A well-formed character that is not
    // allowed, such as U+FFFF or U+0085, gives one for the whole character. A CR becomes a blank,
    // while a line feed stays.
    const Case cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;"},
        {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xB1",
         "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xB1"},
        {"bell\x07 esc\x1b nul" + std::string(1, '\0'),
         "bell\xEF\xBF\xBD esc\xEF\xBF\xBD nul\xEF\xBF\xBD"},
        {"cut \xC3", "cut \xEF\xBF\xBD"},
        {"overlong \xC0\xBC", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"nonchar \xEF\xBF\xBF c1 \xC2\x85", "nonchar \xEF\xBF\xBD c1 \xEF\xBF\xBD"},
        {"cr\rlf\n", "cr lf\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlText(c.text), c.shown) << c.text;
}

TEST(RunPageHtml, MarkupInAPackageNameStaysTextAndThePageStaysWellFormed) {
    // The name holds a tag with an attribute, an entity that is already escaped, letters outside
    // ASCII and an apostrophe.
    const std::string name = "C:\\p\\<b onmouseover=\"x\">&amp;</b> \xC3\xA9t\xC3\xA9'.vpl";
    // The two pages differ in nothing but the package name, so a difference in their elements can
    // come only from the name.
    auto page = [](const std::string& package) {
        RunPageInput input;
        input.runs = {onlyRun({runStartLine(), variantLine(1, 0, 5, true, std::nullopt, package),
                               runEndLine(0, 1, 3)})};
        return runPageHtml(input);
    };
    const std::string html = page(name);
    const Markup markup = markupOf(html);
    EXPECT_TRUE(markup.balanced);
    // The same elements as the page of a plain name: the name added none.
    EXPECT_EQ(markup.tags, markupOf(page("C:\\p\\plain.vpl")).tags);
    // The name's own &amp; is escaped once more, to &amp;amp;, so that a browser shows the name as
    // it was written and not a bare ampersand.
    EXPECT_NE(
        html.find("&lt;b onmouseover=&quot;x&quot;&gt;&amp;amp;&lt;/b&gt; \xC3\xA9t\xC3\xA9&#39;"),
        std::string::npos);
    // With its quote unescaped this would be a working attribute, so the raw form must not occur
    // anywhere in the page.
    EXPECT_EQ(html.find("onmouseover=\""), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST(RunPageHtml, AnUnfinishedRunAsksForAReloadAndAnEndedOneDoesNot) {
    const std::vector<std::string> sofar = {runStartLine(), variantLine(1, 0, 5, false)};
    struct Case {
        bool live;
        bool ended;
        bool reloads;
    };
    // A reload needs both a live page and a run without its end. A live page whose run has ended
    // stays still, and so does a page made once from an unfinished run.
    for (const Case c :
         {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        std::vector<std::string> lines = sofar;
        if (c.ended)
            lines.push_back(runEndLine(1, 0, 3, 46));
        RunPageInput input;
        input.runs = {onlyRun(lines)};
        input.live = c.live;
        const std::string html = runPageHtml(input);
        // The browser reloads after 5 seconds. The sentence checked below must appear and vanish
        // together with this element, so the page does not promise a reload that will not come.
        EXPECT_EQ(html.find("<meta http-equiv=\"refresh\" content=\"5\">") != std::string::npos,
                  c.reloads)
            << c.live << c.ended;
        EXPECT_EQ(html.find("this page reloads itself") != std::string::npos, c.reloads);
    }
}

TEST(RunPageHtml, TheExitCodeSaysWhatItMeansAndAStopHowItCame) {
    Json end = Json::parse(runEndLine(1, 0, 3, 46));
    // With at_once false the page says that the stop came after the package under way.
    end["stopped"] = {{"by", "ctrl_c"}, {"at_once", false}};
    ReportRuns runs = runsOf({runStartLine(), variantLine(1, 0, 5, false)});
    runs.add(end);
    RunPageInput input;
    input.runs = {pageRun(runs.runs().front())};
    const std::string html = runPageHtml(input);
    EXPECT_NE(html.find("<b>46</b> The run was stopped by the operator."), std::string::npos);
    EXPECT_NE(html.find("by Ctrl+C, after the package under way"), std::string::npos);
    // Filled directly, without a record, to try exitCodeMeaning alone: a code that comes with an
    // error text is explained by that text.
    PageRunEnd failed;
    failed.exitCode = 0x80004005;
    failed.errorText = "Fatal startup error";
    EXPECT_EQ(exitCodeMeaning(failed), "Fatal startup error");
    // The reset clears the error text along with the code; otherwise the text would still decide
    // the meaning.
    failed = {};
    EXPECT_EQ(exitCodeMeaning(failed), "The batch ran to its end.");
}

TEST(RunPageHtml, AStationsDayOf2000PackagesMakesAPageUnder2MB) {
    std::vector<std::string> lines = {
        runStartLine({"BUS_NAME:USB DEVICE_INDEX:1", "BUS_NAME:USB DEVICE_INDEX:2",
                      "BUS_NAME:USB DEVICE_INDEX:3", "BUS_NAME:USB DEVICE_INDEX:4"})};
    for (int i = 0; i < 2000; ++i) {
        // Every twentieth package fails, 100 of the 2000, which agrees with the 1900 done and 100
        // failed of the run end below. The packages share one start time, which does not matter
        // for the size of the page.
        VariantRecord r = variantRecord(static_cast<std::size_t>(i + 1), 0, 25, i % 20 == 0,
                                        "C:\\Products\\KV-31\\2024-03\\KV31_EU_" +
                                            std::to_string(1000 + i) + ".vpl");
        // Replaces the count of 4 that variantRecord writes, so that the records agree with the
        // run end.
        r.count = 2000;
        r.sprFile = "C:\\line\\spr\\RM1234_004401ABCDEF" + std::to_string(1000 + i) + ".spr";
        // Steps of a real package: six, one after the other.
        for (int s = 0; s < 4; ++s)
            r.steps.push_back({"spr", at(1, 0), 2000, true});
        // Phones 1 to 4 take turns, 500 packages each. As 20 is a multiple of 4, the failed
        // packages all fall to phone 1.
        const std::size_t phone = static_cast<std::size_t>(i % 4 + 1);
        lines.push_back(*variantLineWithPhone(kLines.variant(r), phone,
                                              "BUS_NAME:USB DEVICE_INDEX:" + std::to_string(phone),
                                              "C:\\line\\quarn_01.log"));
    }
    lines.push_back(runEndLine(1900, 100, 0, 0, 2000));
    RunPageInput input;
    input.runs = {onlyRun(lines)};
    const std::string html = runPageHtml(input);
    // The limit of 2,097,152 bytes leaves about 1 KB for each package, the fixed parts of the page
    // included, so a little more markup per package can already break it.
    EXPECT_LT(html.size(), 2u * 1024 * 1024);
}

TEST(RunPageOptions, PageAndReportsAreReadAndRefusedAsThePathOptionsAre) {
    // The two files of this made-up file system are what the pattern below can match; paths
    // outside it count as absent.
    const auto platform =
        test::fakePaths({{"C:\\reports\\a.jsonl", "x"}, {"C:\\reports\\b.jsonl", "y"}});
    auto commandLine = [&](std::vector<std::string> rest) {
        Arguments args{"C:\\tools\\quarn.exe"};
        args.insert(args.end(), rest.begin(), rest.end());
        return readCommandLine(args, "C:\\work\\", platform);
    };
    // The option is read in any case, forward slashes become backslashes, and a relative path is
    // taken from the working folder.
    EXPECT_EQ(commandLine({"-PH", "pages/run.html"}).options.runPagePath,
              "C:\\work\\pages\\run.html");
    // Asking for the page counts as asking for a report, even without -pr.
    EXPECT_TRUE(commandLine({"-ph", "p.html"}).options.reportAsked());
    EXPECT_FALSE(commandLine({"-v", "a.vpl"}).options.reportAsked());

    // Reading the command line keeps the pattern as given; the files it matches are checked in
    // reportFiles after validateReportsPage has run.
    CommandLine mode = commandLine({"-reports", "C:\\reports\\*.jsonl", "-ph", "C:\\day.html"});
    validateReportsPage(mode, platform);
    EXPECT_EQ(mode.reportFiles,
              (std::vector<std::string>{"C:\\reports\\a.jsonl", "C:\\reports\\b.jsonl"}));

    struct Case {
        std::vector<std::string> args;
        int code;
        bool reportsMode;
    };
    // Two cases name one file in two spellings, B.jsonl beside b.jsonl and r.JSONL beside r.jsonl.
    // Paths are compared without regard to case, so the page can overwrite neither a report it is
    // made from nor the report of its own run.
    const Case cases[] = {
        {{"-reports", "C:\\reports\\*.jsonl"}, kRunReportUnusable, true},
        {{"-reports", "C:\\none\\*.jsonl", "-ph", "C:\\day.html"}, kNoRunReports, true},
        {{"-reports", "C:\\reports\\*.jsonl", "-ph", "C:\\reports\\B.jsonl"},
         kRunReportUnusable,
         true},
        {{"-reports", "C:\\reports\\*.jsonl", "-ph", "C:\\reports"}, kNotAFile, true},
        {{"-reports", "COM1", "-ph", "C:\\day.html"}, kNotAFile, true},
        {{"-v", "C:\\reports\\a.jsonl", "-ph", "r.JSONL", "-pr", "r.jsonl"},
         kRunReportUnusable,
         false},
        {{"-v", "C:\\reports\\a.jsonl", "-ph", "NUL"}, kNotAFile, false},
    };
    for (const auto& c : cases) {
        // Validation may change the command line, so each case gets its own.
        CommandLine line = commandLine(c.args);
        try {
            c.reportsMode ? validateReportsPage(line, platform) : validate(line, platform);
            // Reached only when nothing was thrown, so a case that is accepted by mistake fails
            // the test instead of passing unnoticed.
            ADD_FAILURE() << c.args[1] << " " << c.args.back() << ": accepted";
        } catch (const ErrorCode& e) {
            EXPECT_EQ(e.value(), c.code)
                << c.args[1] << " " << c.args.back() << ": " << e.message();
        }
    }
    for (const char* option : {"-ph", "-pr"}) {
        try {
            refuseRunReportWithoutPath({"quarn.exe", "-v", "a.vpl", option});
            ADD_FAILURE() << option << " without its path was accepted";
        } catch (const ErrorCode& e) {
            EXPECT_EQ(e.value(), kRunReportUnusable);
            // The two options share one error code, so the message has to name the one that lacks
            // its path.
            EXPECT_NE(e.message().find(option), std::string::npos) << e.message();
        }
        // Refused, not also warned about as a value option given last.
        EXPECT_TRUE(commandLineWarnings({"quarn.exe", "-v", "a.vpl", option}).empty());
    }
}

} // namespace
} // namespace quarn
