/*
 * Turns the text of a report file into runs, one line at a time. readReportFile cuts the text into
 * lines and hands each to refusal, which parses it and checks it against the schema; a line that
 * passes moves on to ReportRuns::add, which files it under its run. Files read one after another
 * into the same ReportRuns are merged by run id, so a run split over several files ends up as one
 * entry.
 */
#include "core/RunReportReader.h"

#include "core/RunReportSchema.h"

namespace quarn {

namespace {

using Json = nlohmann::json;

// The parser's message without its "[json.exception...] " prefix.
std::string parseError(const Json::exception& failure) {
    const std::string text = failure.what();
    // The first "] " ends the prefix; a message without one is returned whole.
    const std::size_t end = text.find("] ");
    return end == std::string::npos ? text : text.substr(end + 2);
}

// Why a line is no record; none when it is one.
std::optional<std::string> refusal(std::string_view line, Json& record) {
    // Caught before the parser, so that a blank line gets a plainer reason than a syntax error.
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return "an empty line, no record";
    try {
        record = Json::parse(line);
    } catch (const Json::exception& failure) {
        return "not JSON: " + parseError(failure);
    }
    const std::vector<SchemaViolation> violations = runReportSchema().validate(record);
    if (violations.empty())
        return std::nullopt;
    std::string why = "does not follow the run report's schema:";
    // Three violations are spelled out and the others counted: five give three, then "; and 2
    // more".
    for (std::size_t i = 0; i < violations.size() && i < 3; ++i)
        why += std::string(i ? ";" : "") + " " +
               (violations[i].where.empty() ? "the record" : violations[i].where) + " " +
               violations[i].what;
    if (violations.size() > 3)
        why += "; and " + std::to_string(violations.size() - 3) + " more";
    return why;
}

// Null when the key is missing or holds no string. The pointer goes into the record, so it must be
// used before the record is moved away.
const std::string* textOf(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                       : nullptr;
}

} // namespace

bool ReportRuns::add(Json record) {
    if (!record.is_object())
        return false;
    const std::string* kind = textOf(record, "record");
    const std::string* runId = textOf(record, "run_id");
    if (!kind || !runId)
        return false;
    // runs_.size() is the position a new run gets from the emplace_back below. The index holds
    // positions, not pointers, because runs_ may move its elements as it grows.
    auto [at, isNew] = index_.try_emplace(*runId, runs_.size());
    if (isNew) {
        runs_.emplace_back();
        runs_.back().runId = *runId;
    }
    ReportRunRecords& run = runs_[at->second];
    if (*kind == "run_start") {
        // The first one tells how the run began; one written again into a
        // replaced report only repeats it.
        if (!run.start || (run.start->contains("report_file_replaced") &&
                           !record.contains("report_file_replaced")))
            run.start = std::move(record);
    } else if (*kind == "variant") {
        // A package ends once: its position and time find a copy quickly.
        const std::string key =
            record.value("time", Json()).dump() + " " + record.value("position", Json()).dump();
        // Different records may share a key, so each candidate is compared in full before the new
        // one is dropped.
        const auto [copy, last] = run.variantKeys.equal_range(key);
        for (auto known = copy; known != last; ++known)
            if (run.variants[known->second] == record)
                return true;
        run.variantKeys.emplace(key, run.variants.size());
        run.variants.push_back(std::move(record));
    } else if (*kind == "run_end") {
        if (!run.end)
            run.end = std::move(record);
    } else {
        return false;
    }
    return true;
}

void readReportFile(const std::string& file, std::string_view content, ReportRuns& runs,
                    std::vector<ReportProblem>& problems) {
    std::size_t lineNumber = 0;
    std::size_t refused = 0;
    for (std::size_t at = 0; at < content.size();) {
        std::size_t end = content.find('\n', at);
        if (end == std::string_view::npos)
            end = content.size();
        std::string_view line = content.substr(at, end - at);
        // After a last line without a newline this is size + 1, which also ends the loop; a final
        // newline starts no extra empty line.
        at = end + 1;
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        Json record;
        std::optional<std::string> why = refusal(line, record);
        if (!why && !runs.add(std::move(record)))
            why = "a record of no run";
        if (!why)
            continue;
        if (++refused <= kMaxProblemsPerFile)
            problems.push_back({file, lineNumber, std::move(*why)});
    }
    // With 130 refused lines, 100 are named and this entry says 30 more.
    if (refused > kMaxProblemsPerFile)
        problems.push_back({file, 0,
                            std::to_string(refused - kMaxProblemsPerFile) +
                                " more lines skipped, not named here"});
}

} // namespace quarn
