#pragma once

// What the failure of an operation must lead to: the outcome of a swept run
// judged against what happened on the phone, not only against quarn's other
// outputs. Written from the documented failure handling of the run and its
// steps, kept apart from quarn's sources like the exit-code table.

#include <cstddef>
#include <string>
#include <vector>

namespace quarn::sweep {

struct RunFacts;
struct RunOutcome;

enum class Consequence {
    Unjudged,     // the documentation leaves it open, or the journal is not understood
    Nothing,      // the failure is ignored: the run goes on as if it had worked
    Retry,        // the flash is tried again, attempts being left
    VariantFails, // the package fails: listed and counted, or under -a the run ends
    RunEnds,      // the run ends at once, also without -a
};

// What one operation of a run without failures must lead to when it fails.
struct Expectation {
    Consequence consequence = Consequence::Unjudged;
    // The package (0-based) the operation belongs to; kNoPackage before the
    // first and after the last.
    std::size_t package = kNoPackage;
    // RunEnds: quarn's own exit code (32 for the final online wait), 0 when
    // the run ends with the failure's own code.
    unsigned long exitCode = 0;
    // RunEnds after the summary (stopping sharing, closing): it is printed.
    bool afterSummary = false;
    // IFlasher.Flash: the attempt (1-based) it is within its package.
    long flashAttempt = 0;

    static constexpr std::size_t kNoPackage = static_cast<std::size_t>(-1);
};

// The options of a run that decide what a failure leads to.
struct FailurePolicy {
    bool abortOnFirstFailure = false;
    bool simLock = false;
    long flashAttempts = 1;
};

// One expectation per operation of the journal of a run without failures
// (the N-th operation at index N - 1).
std::vector<Expectation> expectedOutcomes(const std::vector<std::string>& cleanJournal,
                                          std::size_t packageCount, const FailurePolicy& policy);

// Judges the run against the expectation of its first failed operation
// (RunFacts::firstFailure); adds every broken rule to `problems`.
void checkOutcome(const RunFacts& facts, const RunOutcome& outcome,
                  const std::vector<std::string>& logTexts, std::vector<std::string>& problems);

} // namespace quarn::sweep
