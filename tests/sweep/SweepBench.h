#pragma once

// One quarn run of the fault sweep: the batch of sample packages in a folder
// of its own, a fresh working, log, SPR and simulator folder for every run,
// and what the run left behind.

#include "../e2e/QuarnRun.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarn::sweep {

// An operator's stop: the stand-in holds the N-th operation while the
// console delivers `presses` Ctrl+C to quarn, then lets it return.
struct StopPlan {
    long operation = 0;
    int presses = 1;
};

// A phone of a station ended in the middle of its run: the stand-in holds
// the phone's N-th operation, and the process that makes it is killed.
struct KillPlan {
    int phone = 2;
    long operation = 0;
};

struct RunOutcome {
    e2e::RunResult result;
    std::vector<std::string> journal;      // the simulator's journal lines
    std::optional<std::string> log;        // quarn_00.log, when written
    std::optional<std::string> failedList; // quarn_ListOfFailedVariants_00.txt, when written
    std::optional<std::string> resumeList; // quarn_ListOfVariantsToResume_00.txt, when written
    std::optional<std::string> report;     // the run report (-pr), when asked for and written
    // A station's run: each phone's own journal (phone k at k - 1), empty when
    // the phone made no call.
    std::vector<std::vector<std::string>> phoneJournals;
    // A station's run: a second quarn started on phone 1 while the station
    // holds it, and that quarn's journal; none when phone 1 never came to
    // the end of its run.
    std::optional<e2e::RunResult> secondQuarn;
    std::vector<std::string> secondJournal;
    std::vector<std::string> strayFiles; // written where quarn has no business
    // A stop: the operation was held and the presses delivered meanwhile.
    bool held = false, pressed = false;
    // A kill: the held operation's name, once its process was killed.
    std::string killedIn;
};

class SweepBench {
  public:
    SweepBench();

    // The packages of the batch, full paths in the order quarn takes them.
    const std::vector<std::string>& packages() const { return packages_; }
    // The sample R&D certificate, in the packages' folder.
    std::string certificate() const { return packageFolder_ + "rd_certificate.bin"; }

    // The run report's path for the options of a run ("-pr" and this path),
    // in JSON Lines or as CSV rows.
    std::string reportFile(bool csv = false) const {
        return root_.file(csv ? "log\\report.csv" : "log\\report.jsonl");
    }

    // Runs the batch with the options (after -v, -pl and -po) and the
    // simulator profile; ends the run after timeLimitMs. With a stop, the
    // operator's presses reach quarn while the stand-in holds the operation.
    RunOutcome run(const std::vector<std::string>& options, const std::string& profile,
                   unsigned long timeLimitMs, const std::optional<StopPlan>& stop = std::nullopt);
    // The same batch on a station of phones (-cf with these connection
    // strings); the profile is given each phone's journal (`device.K.journal`
    // for the phone of DEVICE_INDEX:K) and its own identity.
    // Without a kill, when phone 1 closes its connection at its end, the
    // stand-in holds it there while a second quarn is started on phone 1.
    // With a kill, the phone's process is killed while the stand-in holds
    // its operation; any later hold of that number (the station's process
    // that puts the phone back) is let go at once.
    RunOutcome runStation(const std::vector<std::string>& options, const std::string& profile,
                          int phones, unsigned long timeLimitMs,
                          const std::optional<KillPlan>& kill = std::nullopt);

  private:
    // Empties the run's folders and writes the profile.
    void prepare(const std::string& profile);
    // A single run on the station's phone 1, beside the station.
    e2e::RunResult runOnPhone1(unsigned long timeLimitMs) const;
    // Runs quarn as set up, then reads into `outcome` what it left.
    void launch(e2e::RunSetup& setup, RunOutcome& outcome);
    using Snapshot = std::map<std::string, std::string>;
    static Snapshot snapshot(const std::string& folder);
    void strayFiles(RunOutcome& outcome) const;

    e2e::TempDir root_;
    std::string packageFolder_;
    std::vector<std::string> packages_;
    Snapshot packagesBefore_;
    std::string programFolder_;
    Snapshot programBefore_;
    int phones_ = 0; // the phones of the run under way, 0 without a station
};

} // namespace quarn::sweep
