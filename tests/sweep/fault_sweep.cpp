// The fault sweep: runs a batch of the sample packages once without failures
// to count its Product API operations, then once for every N (or a sample of
// them) with the N-th operation failing, or every operation from the N-th on,
// with and without error information, for several option sets; checks after
// every run what must hold whatever fails (Invariants.h) and what the failed
// operation must lead to (Outcomes.h), and prints a table.
//
//   quarn_fault_sweep [--full | --stride K] [--seed S] [--set I] [--mode I] [--n N]
//                     [--stops-only | --no-stops] [--presses P] [--stop-stride K]
//                     [--station-only | --no-station]
//
// Without --full the sample fails every distinct operation (Interface.Method)
// once, at its first occurrence in the first option set where it occurs, in
// a mode that the seed chooses; every flash in every option set; and every
// K-th N of each option set and mode (default 150) from an offset that the
// seed chooses. The seed is printed, and --seed repeats a sample. --set,
// --mode (1-based) and --n narrow the sweep.
//
// Then the stops: the stand-in holds the N-th operation of a run of the stop
// option set while the console delivers one Ctrl+C (the package under way
// ends, then the run) or two (the run stops at once and puts the phone back),
// then lets the call return; every run is judged by StopChecks.h. --full
// stops at every N with one press and with two; the sample at every call
// that changes the phone and every stop-stride-th N (default 30), with the
// presses the seed chooses, and with one press at the call just before the
// power-down, with two at the call just before every call that puts it back.
// --presses (1 or 2) and --n narrow it.
//
// Last the station: the default steps on two phones (-cf), the second phone's
// N-th operation failing while the first is sound; every run is judged by
// StationChecks.h. --full fails every N of the second phone, with and without
// error information; the sample every distinct operation once, with it.
// Then, with the SIM lock and its certificate, the second phone's process is
// killed while the stand-in holds its N-th operation: the station must put
// the phone back with what was left; --full at every N, the sample at every
// call that changes the phone or waits for it; the runs take turns with a
// JSON Lines and a CSV report, each package with exactly one record or row.
// --n narrows it; --station-only runs only this pass, --no-station skips it.

#include "Invariants.h"
#include "StationChecks.h"
#include "StopChecks.h"
#include "SweepBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace quarn::sweep;

namespace {

constexpr unsigned long kTimeLimitMs = 60 * 1000;
constexpr std::size_t kShownFailures = 20;

struct OptionSet {
    std::string name;
    std::vector<std::string> options; // "{certificate}" stands for the sample certificate
    FailurePolicy policy;
};

const std::vector<OptionSet> kOptionSets = {
    {"default steps", {}, {false, false, 1}},
    {"-a", {"-a"}, {true, false, 1}},
    {"-siml -prdc CERT", {"-siml", "-prdc", "{certificate}"}, {false, true, 1}},
    {"-siml -prdc CERT -r 2 -a",
     {"-siml", "-prdc", "{certificate}", "-r", "2", "-a"},
     {true, true, 2}},
    {"-r 2 -pwrd -pwrt 0", {"-r", "2", "-pwrd", "-pwrt", "0"}, {false, false, 2}},
};

struct FaultMode {
    std::string name;
    std::string rule; // the profile key before N
    std::string failure;
    bool single;
    unsigned long code;
    std::string shown; // how quarn shows the failure after a variant's label
};

const std::vector<FaultMode> kFaultModes = {
    {"op N, described", "fail.op.", "0x80004005 Injected failure", true, 0x80004005,
     "Injected failure (0x80004005)"},
    {"op N, silent", "fail.op.", "0x80070015", true, 0x80070015, " (0x80070015)"},
    {"from N, described", "fail.from.", "0x80004005 Injected failure", false, 0x80004005,
     "Injected failure (0x80004005)"},
    {"from N, silent", "fail.from.", "0x80070015", false, 0x80070015, " (0x80070015)"},
};

// The stops: the steps that change the phone, the power-down between
// packages, and the report that says how the run ended.
const OptionSet kStopSet = {"-siml -prdc CERT -pwrd -pwrt 0",
                            {"-siml", "-prdc", "{certificate}", "-pwrd", "-pwrt", "0"},
                            {false, true, 1}};

// The calls after which a stop finds the phone changed: the sample stops at each.
const char* const kChangingCalls[] = {"IConnection.Open(",
                                      "IVariantPackageLoader.Load(",
                                      "IModeControl.EnterFlashMode(",
                                      "ICertificates.Write(",
                                      "ISecurity.WriteSimLock(",
                                      "ICertificates.Erase(",
                                      "IFlashServices.Flasher(",
                                      "IFlasher.Flash(",
                                      "IFlasher.WriteSettings(",
                                      "IFlasher.Finish(",
                                      "ISprGenerator.Generate(",
                                      "IPowerControl.SetPower(",
                                      "IProductMode.SetMode("};

// The calls that put the phone back. The calls that lead to one (the services
// it is reached through) must not forget the change before it is undone.
const char* const kPuttingBackCalls[] = {"IFlasher.Finish(",         "ICertificates.Erase(",
                                         "IModeControl.Restart(",    "IPowerControl.SetPower(1)",
                                         "IConnectionSharing.Stop(", "IConnection.Close("};

// The change that a run stopped after its package must not make: the
// power-down before the next package. One press just before it (while the
// services it goes through are reached) must keep it from being made.
const char* const kPowerDown[] = {"IPowerControl.SetPower(0)"};

bool startsWithOneOf(const std::string& line, const auto& starts) {
    return std::any_of(std::begin(starts), std::end(starts),
                       [&](const char* start) { return line.starts_with(start); });
}

struct Settings {
    bool full = false;
    bool faults = true, stops = true, station = true;
    int presses = 0; // 0 for both
    long stopStride = 30;
    long stride = 150;
    unsigned long seed = 0;
    std::size_t set = 0, mode = 0; // 1-based, 0 for all
    long n = 0;                    // 0 for all
};

Settings readSettings(int argc, char** argv) {
    Settings s;
    // Seconds: the clock's finer digits are not all in use under Wine.
    s.seed = static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count() %
                                        100000);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> unsigned long {
            if (i + 1 >= argc) {
                std::cerr << arg << " needs a value\n";
                std::exit(2);
            }
            return std::stoul(argv[++i]);
        };
        if (arg == "--full")
            s.full = true;
        else if (arg == "--stride")
            s.stride = static_cast<long>(std::max(1ul, value()));
        else if (arg == "--seed")
            s.seed = value();
        else if (arg == "--set")
            s.set = value();
        else if (arg == "--mode")
            s.mode = value();
        else if (arg == "--n")
            s.n = static_cast<long>(value());
        else if (arg == "--stops-only")
            s.faults = s.station = false;
        else if (arg == "--no-stops")
            s.stops = false;
        else if (arg == "--station-only")
            s.faults = s.stops = false;
        else if (arg == "--no-station")
            s.station = false;
        else if (arg == "--presses")
            s.presses = static_cast<int>(std::clamp(value(), 1ul, 2ul));
        else if (arg == "--stop-stride")
            s.stopStride = static_cast<long>(std::max(1ul, value()));
        else {
            std::cerr << "unknown argument " << arg << "\n";
            std::exit(2);
        }
    }
    return s;
}

// A phone for each pass: the passes of the sample run side by side in one
// Wine prefix, and a phone is driven by one quarn at a time. The station's
// phones are DEVICE_INDEX:1 and 2.
const std::vector<std::string> kFailuresPhone = {"-c", "USB DEVICE_INDEX:11"};
const std::vector<std::string> kStopsPhone = {"-c", "USB DEVICE_INDEX:12"};

std::vector<std::string> optionsOf(const OptionSet& set, const SweepBench& bench,
                                   const std::vector<std::string>& phone) {
    std::vector<std::string> options = phone;
    for (const auto& option : set.options)
        options.push_back(option == "{certificate}" ? bench.certificate() : option);
    return options;
}

std::string operationOf(const std::string& journalLine) {
    return journalLine.substr(0, journalLine.find('('));
}

// The N that the sample fails on purpose in one option set, per mode
// (0-based): every operation not yet failed in an earlier option set at its
// first occurrence, in a mode that the seed and the order choose; every
// flash (so that a last attempt always fails), in a mode failing it alone.
std::map<std::size_t, std::set<long>> coveragePicks(const Settings& s,
                                                    const std::vector<std::string>& journal,
                                                    std::size_t set,
                                                    std::set<std::string>& covered) {
    std::map<std::size_t, std::set<long>> picks;
    std::size_t order = covered.size();
    for (std::size_t i = 0; i < journal.size(); ++i) {
        const std::string operation = operationOf(journal[i]);
        const long n = static_cast<long>(i) + 1;
        if (covered.insert(operation).second)
            picks[(s.seed + order++) % kFaultModes.size()].insert(n);
        if (operation == "IFlasher.Flash")
            picks[set % 2].insert(n);
    }
    return picks;
}

// The N to run: all of 1..count; or the coverage picks and every stride-th
// from an offset that the seed, the option set and the mode choose.
std::vector<long> sampleOf(const Settings& s, long count, std::size_t set, std::size_t mode,
                           const std::set<long>& picks) {
    std::vector<long> ns;
    if (s.n) {
        if (s.n <= count)
            ns.push_back(s.n);
        return ns;
    }
    std::set<long> chosen = picks;
    const long stride = s.full ? 1 : s.stride;
    const long offset = static_cast<long>((s.seed * 31 + set * 7 + mode * 3) % stride);
    for (long n = 1 + offset; n <= count; n += stride)
        chosen.insert(n);
    return {chosen.begin(), chosen.end()};
}

struct Row {
    std::string set, mode;
    long runs = 0, crashes = 0, hangs = 0, invariantFailures = 0;

    void count(const Verdict& verdict) {
        ++runs;
        crashes += verdict.crash ? 1 : 0;
        hangs += verdict.hang ? 1 : 0;
        invariantFailures += verdict.invariantFailure() ? 1 : 0;
    }
    bool clean() const { return crashes == 0 && hangs == 0 && invariantFailures == 0; }
};

void printTable(const std::vector<Row>& rows) {
    std::printf("\n%-26s %-18s %6s %8s %6s %19s\n", "option set", "mode", "runs", "crashes",
                "hangs", "invariant failures");
    Row total{"all", "", 0, 0, 0, 0};
    for (const auto& r : rows) {
        std::printf("%-26s %-18s %6ld %8ld %6ld %19ld\n", r.set.c_str(), r.mode.c_str(), r.runs,
                    r.crashes, r.hangs, r.invariantFailures);
        total.runs += r.runs;
        total.crashes += r.crashes;
        total.hangs += r.hangs;
        total.invariantFailures += r.invariantFailures;
    }
    std::printf("%-26s %-18s %6ld %8ld %6ld %19ld\n", total.set.c_str(), "", total.runs,
                total.crashes, total.hangs, total.invariantFailures);
}

void report(const std::string& what, const RunOutcome& outcome, const Verdict& verdict) {
    std::printf("\nFAILED %s: exit code 0x%lX\n", what.c_str(), outcome.result.exitCode);
    for (const auto& problem : verdict.problems)
        std::printf("  %s\n", problem.c_str());
    const std::string& output = outcome.result.output;
    std::printf("  output (end): %s\n",
                output.substr(output.size() > 400 ? output.size() - 400 : 0).c_str());
}

// The stops to make: (N, presses) pairs.
std::vector<std::pair<long, int>> stopSample(const Settings& s,
                                             const std::vector<std::string>& journal) {
    std::vector<std::pair<long, int>> stops;
    const long count = static_cast<long>(journal.size());
    const long offset = static_cast<long>(s.seed % s.stopStride);
    for (long n = 1; n <= count; ++n) {
        if (s.n && n != s.n)
            continue;
        const bool changing = startsWithOneOf(journal[n - 1], kChangingCalls);
        const bool strided = (n - 1) % s.stopStride == offset;
        // Just before the power-down, one press must still keep it from
        // being made; just before a call that puts the phone back, two must
        // still find the phone changed.
        const bool beforePowerDown = n < count && startsWithOneOf(journal[n], kPowerDown);
        const bool beforePuttingBack = n < count && startsWithOneOf(journal[n], kPuttingBackCalls);
        if (!(s.full || s.n || changing || strided || beforePowerDown || beforePuttingBack))
            continue;
        // Otherwise the sample takes one press and two in turns, from where
        // the seed says.
        const int inTurn = 1 + static_cast<int>((s.seed + stops.size()) % 2);
        for (int presses = 1; presses <= 2; ++presses) {
            const bool wanted = s.full || s.n || (presses == 1 && beforePowerDown) ||
                                (presses == 2 && beforePuttingBack) ||
                                ((changing || strided) && inTurn == presses);
            if (s.presses ? s.presses == presses : wanted)
                stops.emplace_back(n, presses);
        }
    }
    return stops;
}

void runStops(const Settings& settings, SweepBench& bench, std::vector<Row>& rows,
              std::size_t& shown, bool& clean) {
    std::vector<std::string> options = optionsOf(kStopSet, bench, kStopsPhone);
    options.insert(options.end(), {"-pr", bench.reportFile()});
    const RunOutcome reference = bench.run(options, "", kTimeLimitMs);
    if (reference.result.exitCode != 0) {
        report(kStopSet.name + " -pr, without a stop", reference, Verdict{});
        clean = false;
        return;
    }
    StopFacts facts{bench.packages(), reference.journal, 0, 1};
    const auto stops = stopSample(settings, reference.journal);
    std::printf("stops, %s -pr: %zu operations, %zu stops\n", kStopSet.name.c_str(),
                reference.journal.size(), stops.size());
    std::fflush(stdout);
    Row byPresses[2] = {{kStopSet.name, "stop, 1 press"}, {kStopSet.name, "stop, 2 presses"}};
    for (const auto& [n, presses] : stops) {
        facts.held = n;
        facts.presses = presses;
        const RunOutcome outcome = bench.run(options, "", kTimeLimitMs, StopPlan{n, presses});
        const Verdict verdict = checkStoppedRun(facts, outcome);
        Row& row = byPresses[presses - 1];
        row.count(verdict);
        if (!verdict.problems.empty() && shown++ < kShownFailures)
            report("stop at N = " + std::to_string(n) + " (" + reference.journal[n - 1] + "), " +
                       std::to_string(presses) + " press(es); repeat with --stops-only --n " +
                       std::to_string(n) + " --presses " + std::to_string(presses),
                   outcome, verdict);
    }
    for (const Row& row : byPresses) {
        clean = clean && row.clean();
        if (row.runs)
            rows.push_back(row);
    }
}

// The station pass: two phones, the second one failing.
void runStation(const Settings& settings, SweepBench& bench, std::vector<Row>& rows,
                std::size_t& shown, bool& clean) {
    constexpr int kPhones = 2;
    const std::vector<std::string> options = {"-pr", bench.reportFile()};
    // The first phone flashes slowly, so that the second one asks for a
    // package before the first has ended its own: both phones work.
    const std::string slowFirst = "device.1.delay.IFlasher.Flash = 1500\n";
    const StationFacts facts{bench.packages(), kPhones, 2};
    const RunOutcome reference = bench.runStation(options, slowFirst, kPhones, kTimeLimitMs);
    const Verdict referenceVerdict = checkStationRun(facts, reference);
    const std::vector<std::string>& journal = reference.phoneJournals[facts.faultyPhone - 1];
    if (!referenceVerdict.problems.empty() || journal.empty()) {
        report("two phones, without failures" +
                   std::string(journal.empty() ? " (the second phone made no call)" : ""),
               reference, referenceVerdict);
        clean = false;
        return;
    }
    const long count = static_cast<long>(journal.size());
    std::vector<long> ns;
    std::set<std::string> seen;
    for (long n = 1; n <= count; ++n)
        if (settings.n ? n == settings.n
                       : settings.full || seen.insert(operationOf(journal[n - 1])).second)
            ns.push_back(n);
    std::printf("station, two phones: %ld operations of the second phone, %zu runs a mode\n", count,
                ns.size());
    std::fflush(stdout);
    for (std::size_t mi = 1; mi <= 2; ++mi) {
        if (mi == 2 && !settings.full)
            break;
        const FaultMode& mode = kFaultModes[mi - 1];
        Row row{"two phones (-cf)", mode.name};
        for (long n : ns) {
            const std::string profile = slowFirst + "device.2." + mode.rule + std::to_string(n) +
                                        " = " + mode.failure + "\n";
            const RunOutcome outcome = bench.runStation(options, profile, kPhones, kTimeLimitMs);
            const Verdict verdict = checkStationRun(facts, outcome);
            row.count(verdict);
            if (!verdict.problems.empty() && shown++ < kShownFailures)
                report("two phones, " + mode.name + ", phone 2's N = " + std::to_string(n) + " (" +
                           journal[n - 1] + "); repeat with --station-only --n " +
                           std::to_string(n),
                       outcome, verdict);
        }
        clean = clean && row.clean();
        rows.push_back(row);
    }
}

// The calls at whose hold the sample kills the second phone's process: the
// calls that change the phone, undo a change, or wait for it meanwhile.
const char* const kKillingCalls[] = {"IModeControl.EnterFlashMode(",
                                     "ICertificates.Write(",
                                     "IModeControl.Restart(",
                                     "IProductMode.WaitForOnline(",
                                     "ISecurity.WriteSimLock(",
                                     "ICertificates.Erase(",
                                     "IFlasher.Flash("};

// The station's put-backs: the second phone killed in the middle of its run.
void runPutBacks(const Settings& settings, SweepBench& bench, std::vector<Row>& rows,
                 std::size_t& shown, bool& clean) {
    constexpr int kPhones = 2;
    const std::vector<std::string> simLock = {"-siml", "-prdc", bench.certificate()};
    // The first phone takes the first package and flashes it slowly; the
    // second comes later and takes the QM7 package, whose SIM lock writes
    // and erases the R&D certificate.
    const std::string profile = "device.1.delay.IFlasher.Flash = 3000\n"
                                "device.2.delay.IConnection.Open = 1500\n";
    const StationFacts facts{bench.packages(), kPhones, 2};
    auto options = [&](bool csv) {
        std::vector<std::string> all = simLock;
        all.insert(all.end(), {"-pr", bench.reportFile(csv)});
        return all;
    };
    const RunOutcome reference = bench.runStation(options(false), profile, kPhones, kTimeLimitMs);
    const Verdict referenceVerdict = checkStationRun(facts, reference);
    const std::vector<std::string>& journal = reference.phoneJournals[facts.faultyPhone - 1];
    if (!referenceVerdict.problems.empty() || journal.empty()) {
        report("two phones, -siml -prdc CERT, without a kill", reference, referenceVerdict);
        clean = false;
        return;
    }
    std::vector<long> ns;
    for (long n = 1; n <= static_cast<long>(journal.size()); ++n)
        if (settings.n ? n == settings.n
                       : settings.full || startsWithOneOf(journal[n - 1], kKillingCalls))
            ns.push_back(n);
    std::printf("station, the second phone killed: %zu runs\n", ns.size());
    std::fflush(stdout);
    Row row{"two phones -siml (-cf)", "killed at op N"};
    for (std::size_t i = 0; i < ns.size(); ++i) {
        const long n = ns[i];
        const bool csv = i % 2 == 1;
        const RunOutcome outcome = bench.runStation(options(csv), profile, kPhones, kTimeLimitMs,
                                                    KillPlan{facts.faultyPhone, n});
        const Verdict verdict = checkPutBackRun(facts, outcome);
        row.count(verdict);
        if (!verdict.problems.empty() && shown++ < kShownFailures)
            report("two phones, phone 2 killed at N = " + std::to_string(n) + " (" +
                       journal[n - 1] + "), " + (csv ? "CSV" : "JSON Lines") +
                       " report; repeat with --station-only --n " + std::to_string(n),
                   outcome, verdict);
    }
    clean = clean && row.clean();
    rows.push_back(row);
}

int runSweep(const Settings& settings) {
    std::printf("fault sweep: %s, seed %lu\n",
                settings.full ? "every N"
                              : ("every operation once, every flash, and every " +
                                 std::to_string(settings.stride) + "th N")
                                    .c_str(),
                settings.seed);
    std::fflush(stdout);
    SweepBench bench;
    std::vector<Row> rows;
    std::size_t shown = 0;
    bool clean = true;
    std::set<std::string> covered; // operations failed in an earlier option set

    for (std::size_t si = 1; si <= kOptionSets.size() && settings.faults; ++si) {
        if (settings.set && settings.set != si)
            continue;
        const OptionSet& set = kOptionSets[si - 1];
        const std::vector<std::string> options = optionsOf(set, bench, kFailuresPhone);
        RunFacts facts;
        facts.packages = bench.packages();
        facts.abortOnFirstFailure = set.policy.abortOnFirstFailure;
        facts.flashAttempts = set.policy.flashAttempts;

        // A run without failures: it must pass too, and it counts the operations.
        const RunOutcome reference = bench.run(options, "", kTimeLimitMs);
        const Verdict referenceVerdict = checkRun(facts, reference);
        if (reference.result.exitCode != 0 || !referenceVerdict.problems.empty() ||
            reference.result.output.find("Failed : 0 ") == std::string::npos) {
            report(set.name + ", without failures", reference, referenceVerdict);
            clean = false;
            continue;
        }
        const long count = static_cast<long>(reference.journal.size());
        facts.runEndingOperations = runEndingOperations(reference.journal, bench.packages());
        facts.expectations =
            expectedOutcomes(reference.journal, bench.packages().size(), set.policy);
        const std::size_t coveredBefore = covered.size();
        const auto picks = coveragePicks(settings, reference.journal, si, covered);
        std::printf("%s: %ld operations, %zu of them not met before\n", set.name.c_str(), count,
                    covered.size() - coveredBefore);
        std::fflush(stdout);

        for (std::size_t mi = 1; mi <= kFaultModes.size(); ++mi) {
            if (settings.mode && settings.mode != mi)
                continue;
            const FaultMode& mode = kFaultModes[mi - 1];
            Row row{set.name, mode.name};
            const auto modePicks = picks.find(mi - 1);
            for (long n :
                 sampleOf(settings, count, si, mi,
                          modePicks == picks.end() ? std::set<long>{} : modePicks->second)) {
                facts.singleFailure = mode.single ? n : 0;
                facts.firstFailure = n;
                facts.onlyThatOne = mode.single;
                facts.failureCode = mode.code;
                facts.failureText = mode.shown;
                const std::string profile =
                    mode.rule + std::to_string(n) + " = " + mode.failure + "\n";
                const RunOutcome outcome = bench.run(options, profile, kTimeLimitMs);
                const Verdict verdict = checkRun(facts, outcome);
                row.count(verdict);
                if (!verdict.problems.empty() && shown++ < kShownFailures)
                    report(set.name + ", " + mode.name + ", N = " + std::to_string(n) + " (" +
                               reference.journal[n - 1] + "); repeat with --set " +
                               std::to_string(si) + " --mode " + std::to_string(mi) + " --n " +
                               std::to_string(n),
                           outcome, verdict);
            }
            clean = clean && row.clean();
            rows.push_back(row);
        }
    }
    if (settings.stops)
        runStops(settings, bench, rows, shown, clean);
    if (settings.station) {
        runStation(settings, bench, rows, shown, clean);
        runPutBacks(settings, bench, rows, shown, clean);
    }
    printTable(rows);
    // The last line, also what tells that the sweep ran to its end.
    if (!clean)
        std::printf("\nfault sweep failed (seed %lu)\n", settings.seed);
    else
        std::printf("\nfault sweep passed\n");
    return clean ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return runSweep(readSettings(argc, argv));
    } catch (const std::exception& e) {
        std::printf("\nfault sweep stopped: %s\n", e.what());
        return 2;
    }
}
