/*
 * Turns the JSON records of one run into a PageRun and works out the figures that are shown of it.
 * pageRun reads the start record, the package records and the end record, and calls readPhones
 * last, because that tallies the packages already read. runFigures, stepFigures and runSpan only
 * read the finished PageRun, so their order does not matter. The small field readers turn a
 * missing or wrongly typed field into an empty text, 0, false or no value, so a damaged record
 * leaves a gap in the page.
 */
#include "core/RunPageModel.h"

#include "core/RunReport.h"

#include <algorithm>
#include <map>
#include <set>

namespace quarn {

namespace {

using Json = nlohmann::json;

std::string text(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Negative and fractional numbers and other types read as 0: -3 and 2.5 both give 0. The unsigned
// test comes first because an unsigned number passes the integer test too, and one above the
// signed range would turn negative there and be lost.
std::uint64_t count(const Json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end())
        return 0;
    if (found->is_number_unsigned())
        return found->get<std::uint64_t>();
    if (found->is_number_integer())
        return static_cast<std::uint64_t>(std::max<std::int64_t>(0, found->get<std::int64_t>()));
    return 0;
}

// The cap of 2 to the power 52 keeps later sums of an instant and a duration far from overflowing
// 64 bits, whatever number a record holds.
std::int64_t milliseconds(const Json& record, const char* key) {
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(count(record, key), std::uint64_t{1} << 52));
}

bool flag(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_boolean() && found->get<bool>();
}

std::optional<PageTime> time(const Json& record, const char* key) {
    return parsePageTime(text(record, key));
}

// Gives a shared null value for a missing key, so lookups can be chained, as for product_api and
// release, with a type test at the end. The reference may point into record, which must outlive
// it.
const Json& member(const Json& record, const char* key) {
    static const Json none;
    const auto found = record.find(key);
    return found == record.end() ? none : *found;
}

// Days from 1970-01-01 to a date of the Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, so that a leap day falls at its end; January and February
    // belong to the year before. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year
    // 306, day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Finds the phone or adds it. The reference holds only until the next call, which may grow the
// vector and move its elements.
PagePhone& phoneOf(PageRun& run, std::uint64_t number) {
    for (PagePhone& phone : run.phones)
        if (phone.number == number)
            return phone;
    run.phones.push_back({number});
    return run.phones.back();
}

PagePackage packageOf(const Json& record) {
    PagePackage p;
    p.position = count(record, "position");
    p.count = count(record, "count");
    p.package = text(record, "package");
    // Anything but done counts as failed, also a missing result. A step is treated the other way
    // round: it failed only if its result says so.
    p.failed = text(record, "result") != "done";
    p.failedStep = text(record, "failed_step");
    p.errorCode = text(record, "error_code");
    p.errorText = text(record, "error_text");
    p.sprFile = text(record, "spr_file");
    p.flashAttempts = milliseconds(record, "flash_attempts");
    p.durationMs = milliseconds(record, "duration_ms");
    p.end = time(record, "time");
    if (const Json& phone = member(record, "phone"); phone.is_object())
        p.phone = count(phone, "number");
    if (const Json& steps = member(record, "steps"); steps.is_array())
        for (const Json& step : steps)
            if (step.is_object())
                p.steps.push_back({text(step, "name"), time(step, "start"),
                                   milliseconds(step, "duration_ms"),
                                   text(step, "result") == "failed"});
    return p;
}

PageRunEnd runEndOf(const Json& record) {
    PageRunEnd e;
    e.time = time(record, "time");
    e.variantCount = count(record, "variant_count");
    e.succeeded = count(record, "succeeded");
    e.failed = count(record, "failed");
    e.notProcessed = count(record, "not_processed");
    if (const Json& rate = member(record, "failure_rate"); rate.is_number())
        e.failureRate = rate.get<double>();
    e.exitCode = count(record, "exit_code");
    e.durationMs = milliseconds(record, "duration_ms");
    e.errorCode = text(record, "error_code");
    e.errorText = text(record, "error_text");
    if (const Json& stopped = member(record, "stopped"); stopped.is_object()) {
        e.stoppedBy = text(stopped, "by");
        e.stoppedAtOnce = flag(stopped, "at_once");
    }
    e.failedListFile = text(record, "failed_list_file");
    e.resumeListFile = text(record, "resume_list_file");
    return e;
}

// A package that a station failed because its phone process ended or went
// silent: the phone left the station with it.
constexpr const char* kPhoneProcessFailed = "0x00000031";

// Merges what the records tell about phones. The start record names phones that may not have ended
// a package yet, the variant records add others, the packages give the tally, and the end record
// overrides it. run.packages must be filled before the call.
void readPhones(PageRun& run, const ReportRunRecords& records) {
    if (records.start)
        if (const Json& phones = member(*records.start, "phones"); phones.is_array())
            for (const Json& phone : phones)
                if (phone.is_object()) {
                    run.isStation = true;
                    phoneOf(run, count(phone, "number")).connection = text(phone, "connection");
                }
    for (const Json& record : records.variants)
        if (const Json& phone = member(record, "phone"); phone.is_object()) {
            run.isStation = true;
            PagePhone& known = phoneOf(run, count(phone, "number"));
            if (known.connection.empty())
                known.connection = text(phone, "connection");
        }
    for (const PagePackage& p : run.packages) {
        if (!p.phone)
            continue;
        PagePhone& phone = phoneOf(run, *p.phone);
        ++(p.failed ? phone.failed : phone.done);
        // Packages come in batch order, so if several of one phone carry this code, the last one
        // gives the reason and the time.
        if (p.failed && p.errorCode == kPhoneProcessFailed) {
            phone.left = true;
            phone.leftWhy = p.errorText;
            phone.leftAt = p.end;
        }
    }
    // The run's end may tell each phone's yield and whether and why it left.
    if (records.end)
        if (const Json& phones = member(*records.end, "phones"); phones.is_array())
            for (const Json& entry : phones) {
                if (!entry.is_object())
                    continue;
                run.isStation = true;
                PagePhone& phone = phoneOf(run, count(entry, "number"));
                if (phone.connection.empty())
                    phone.connection = text(entry, "connection");
                // The key is tested first, because count returns 0 for a missing one and would
                // wipe out the tally made from the packages.
                if (entry.contains("done"))
                    phone.done = count(entry, "done");
                if (entry.contains("failed"))
                    phone.failed = count(entry, "failed");
                // left may be a boolean or a text. A text means that the phone left, and gives the
                // time if parsePageTime can read it; a true leaves the time found above as it is.
                const Json& left = member(entry, "left");
                if (left.is_boolean() || left.is_string()) {
                    phone.left = left.is_string() || left.get<bool>();
                    if (left.is_string())
                        phone.leftAt = parsePageTime(left.get<std::string>());
                }
                if (const std::string why = text(entry, "why"); !why.empty())
                    phone.leftWhy = why;
            }
    std::sort(run.phones.begin(), run.phones.end(),
              [](const PagePhone& a, const PagePhone& b) { return a.number < b.number; });
}

} // namespace

std::optional<PageTime> parsePageTime(const std::string& t) {
    // YYYY-MM-DDTHH:MM:SS.mmm+HH:MM
    static const std::string shape = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    if (t.size() != shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == 'd'   ? t[i] >= '0' && t[i] <= '9'
                        : shape[i] == '+' ? t[i] == '+' || t[i] == '-'
                                          : t[i] == shape[i];
        if (!ok)
            return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = 0; i < digits; ++i)
            value = value * 10 + (t[at + i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    const int offsetHours = number(24, 2), offsetMinutes = number(27, 2);
    // A second of 60, as in a leap second, is let through and falls on the first second of the
    // next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    PageTime result;
    result.offsetMinutes = (t[23] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
    const std::int64_t localMs =
        ((daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 24 +
          hour) *
             60 +
         minute) *
            60000LL +
        second * 1000LL + number(20, 3);
    // The offset is taken off to get the instant: 1970-01-01T02:00:00.000+02:00 has localMs
    // 7200000, an offset of 120 minutes, and instantMs 0.
    result.instantMs = localMs - result.offsetMinutes * 60000LL;
    return result;
}

// The first step with a known start tells it; without one it is worked out as end minus duration,
// in the end's time offset. No value if the end is unknown as well.
std::optional<PageTime> PagePackage::start() const {
    for (const PageStep& step : steps)
        if (step.start)
            return step.start;
    if (!end)
        return std::nullopt;
    PageTime begun = *end;
    begun.instantMs -= durationMs;
    return begun;
}

PageRun pageRun(const ReportRunRecords& records) {
    PageRun run;
    run.runId = records.runId;
    if (const auto& start = records.start) {
        run.hasStart = true;
        run.mode = text(*start, "mode");
        run.station = text(*start, "station");
        run.operatorName = text(*start, "operator");
        run.programVersion = text(*start, "program_version");
        run.connection = text(*start, "connection");
        run.logFile = text(*start, "log_file");
        run.start = time(*start, "time");
        run.variantCount = count(*start, "variant_count");
        const Json& release = member(member(*start, "product_api"), "release");
        if (release.is_object())
            run.release = text(release, "name") + " " + text(release, "version");
        if (const Json& steps = member(*start, "steps"); steps.is_array())
            for (const Json& step : steps)
                if (step.is_object())
                    run.plannedSteps.push_back(text(step, "name"));
    }
    for (const Json& record : records.variants)
        run.packages.push_back(packageOf(record));
    std::stable_sort(
        run.packages.begin(), run.packages.end(),
        [](const PagePackage& a, const PagePackage& b) { return a.position < b.position; });
    if (records.end)
        run.end = runEndOf(*records.end);
    readPhones(run, records);
    return run;
}

RunFigures runFigures(const PageRun& run) {
    RunFigures f;
    std::optional<RunSpan> span = runSpan(run);
    if (run.end) {
        f.packages = run.end->variantCount;
        f.done = run.end->succeeded;
        f.failed = run.end->failed;
        f.notProcessed = run.end->notProcessed;
        f.failureRate = run.end->failureRate;
        f.durationMs = run.end->durationMs;
    } else {
        // The packages so far: each ended package once, failed ones by path
        // as the summary counts them.
        std::set<std::string> failedPaths;
        // Position and path are kept apart: package A failing at positions 1 and 2 and B done at 3
        // give three ended, failed 1 (by path) and done 3 - 2 = 1.
        std::set<std::size_t> ended, failedPositions;
        for (const PagePackage& p : run.packages) {
            ended.insert(p.position);
            if (p.failed) {
                failedPaths.insert(p.package);
                failedPositions.insert(p.position);
            }
        }
        // Without a start record variantCount is 0, so the number of ended packages is the least
        // the run can have had.
        f.packages = std::max<std::uint64_t>(run.variantCount, ended.size());
        f.failed = failedPaths.size();
        f.done = ended.size() - failedPositions.size();
        f.notProcessed = f.packages - std::min<std::uint64_t>(f.packages, ended.size());
        f.failureRate = failureRatePercent(f.failed, f.packages);
        if (span && run.start)
            f.durationMs = span->toMs - run.start->instantMs;
    }
    const std::uint64_t ended = f.done + f.failed;
    // 30 ended packages in 1800000 ms make 60 per hour. A duration of 0 gives no rate, so there is
    // no division by zero.
    if (f.durationMs && *f.durationMs > 0 && ended > 0)
        f.packagesPerHour =
            static_cast<double>(ended) * 3600000.0 / static_cast<double>(*f.durationMs);
    return f;
}

std::vector<StepFigures> stepFigures(const PageRun& run) {
    std::vector<std::string> order = run.plannedSteps;
    std::map<std::string, std::vector<std::int64_t>> durations;
    for (const PagePackage& p : run.packages)
        for (const PageStep& step : p.steps) {
            if (std::find(order.begin(), order.end(), step.name) == order.end())
                order.push_back(step.name);
            durations[step.name].push_back(step.durationMs);
        }
    std::vector<StepFigures> figures;
    for (const std::string& name : order) {
        auto found = durations.find(name);
        if (found == durations.end())
            continue;
        std::vector<std::int64_t>& values = found->second;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        // The values are sorted: 10, 20, 40 have the median 20, and 10, 20, 40, 50 have (20 + 40)
        // / 2 = 30.
        const std::int64_t median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        figures.push_back({name, n, median, values.back()});
        // Erased so that a name planned twice gives one row. values refers into the entry, so this
        // has to come last.
        durations.erase(found);
    }
    return figures;
}

std::optional<RunSpan> runSpan(const PageRun& run) {
    std::optional<std::int64_t> from, to;
    int offset = 0;
    bool offsetKnown = false;
    // Widens the span by one time, if known. The first time taken also sets the offset for the
    // whole span, so run.start goes first.
    const auto take = [&](const std::optional<PageTime>& t) {
        if (!t)
            return;
        from = from ? std::min(*from, t->instantMs) : t->instantMs;
        to = to ? std::max(*to, t->instantMs) : t->instantMs;
        if (!offsetKnown) {
            offset = t->offsetMinutes;
            offsetKnown = true;
        }
    };
    take(run.start);
    for (const PagePackage& p : run.packages) {
        take(p.start());
        take(p.end);
        for (const PageStep& step : p.steps)
            if (step.start) {
                PageTime stepEnd = *step.start;
                stepEnd.instantMs += step.durationMs;
                take(step.start);
                take(stepEnd);
            }
    }
    for (const PagePhone& phone : run.phones)
        take(phone.leftAt);
    if (run.end)
        take(run.end->time);
    // from and to are set together, so one test is enough. A single known time of 5000 ms gives a
    // span from 5000 to 5100.
    if (!from)
        return std::nullopt;
    // A span of at least a tenth of a second, so that a scale can be made of it.
    return RunSpan{*from, std::max(*to, *from + 100), offset};
}

} // namespace quarn
