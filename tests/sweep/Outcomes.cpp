#include "Outcomes.h"

#include "Invariants.h"

#include <algorithm>
#include <cstdio>

namespace quarn::sweep {

namespace {

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

bool failedLine(const std::string& journalLine) {
    return journalLine.find(") -> 0x") != std::string::npos;
}

std::string hex(unsigned long code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", code);
    return text;
}

Expectation expect(Consequence consequence, std::size_t package = Expectation::kNoPackage) {
    Expectation e;
    e.consequence = consequence;
    e.package = package;
    return e;
}

// The operations of one package in a run without failures, from the first
// operation after the previous package to its last online wait.
void expectWithinPackage(const std::vector<std::string>& journal, std::size_t begin,
                         std::size_t load, std::size_t end, std::size_t package,
                         const FailurePolicy& policy, std::vector<Expectation>& result) {
    // Loading the package: a refused package fails the variant.
    for (std::size_t i = begin; i <= load; ++i)
        result[i] = expect(Consequence::VariantFails, package);

    // Reading the mode the phone is in: its failure ends the run.
    std::size_t mode = load + 1;
    while (mode + 2 <= end && journal[mode] != "IProduct.StateServices()")
        ++mode;
    if (mode + 2 > end || journal[mode + 1] != "IStateServices.Mode()" ||
        journal[mode + 2] != "IProductMode.CurrentMode()")
        return; // not understood: the rest stays unjudged

    // Between them the first byte of the main image is read: any failure
    // there reads as 0, which only the SIM lock step refuses.
    for (std::size_t i = load + 1; i < mode; ++i)
        result[i] =
            expect(policy.simLock ? Consequence::VariantFails : Consequence::Nothing, package);
    for (std::size_t i = mode; i <= mode + 2; ++i)
        result[i] = expect(Consequence::RunEnds, package);

    // The steps, the power cycle or mode restore: the variant fails, except a
    // flash with attempts left, which is tried again (never under -a).
    long attempt = 0;
    for (std::size_t i = mode + 3; i < end; ++i) {
        result[i] = expect(Consequence::VariantFails, package);
        if (startsWith(journal[i], "IFlasher.Flash(")) {
            result[i].flashAttempt = ++attempt;
            if (!policy.abortOnFirstFailure && attempt < policy.flashAttempts)
                result[i].consequence = Consequence::Retry;
        }
    }
    // The online wait that ends the package: code 32 ends the run, also
    // without -a. Whether a failed lookup of the mode object before it counts
    // as a failed wait is left open.
    result[end] = expect(Consequence::RunEnds, package);
    result[end].exitCode = 32;
    for (std::size_t i = end - 2; i < end; ++i)
        if (journal[i] == "IProduct.StateServices()" || journal[i] == "IStateServices.Mode()")
            result[i] = expect(Consequence::Unjudged, package);
}

} // namespace

std::vector<Expectation> expectedOutcomes(const std::vector<std::string>& journal,
                                          std::size_t packageCount, const FailurePolicy& policy) {
    std::vector<Expectation> result(journal.size());
    const std::size_t count = journal.size();

    // Opening: loading the Product API, configuring the package loader,
    // opening the connection and sharing it; every failure ends the run,
    // except reading the release information for the summary, which is
    // shown as unavailable.
    std::size_t i = 0;
    for (; i < count && !startsWith(journal[i], "IConnection.Open("); ++i)
        result[i] = expect(startsWith(journal[i], "IReleaseInfo.") ? Consequence::Nothing
                                                                   : Consequence::RunEnds);
    if (i == count)
        return result;
    result[i++] = expect(Consequence::RunEnds);
    for (; i < count && (journal[i] == "IConnection.Sharing()" ||
                         startsWith(journal[i], "IConnectionSharing.Start("));
         ++i) {
        result[i] = expect(Consequence::RunEnds);
        if (startsWith(journal[i], "IConnectionSharing.Start("))
            result[i].exitCode = 35;
    }

    std::vector<std::size_t> loads;
    for (std::size_t j = i; j < count; ++j)
        if (startsWith(journal[j], "IVariantPackageLoader.Load("))
            loads.push_back(j);
    if (loads.size() != packageCount || packageCount == 0)
        return result;

    std::size_t begin = i;
    for (std::size_t k = 0; k < packageCount; ++k) {
        const std::size_t limit = k + 1 < packageCount ? loads[k + 1] : count;
        std::size_t end = limit;
        for (std::size_t j = loads[k]; j < limit; ++j)
            if (startsWith(journal[j], "IProductMode.WaitForOnline("))
                end = j;
        if (end == limit)
            return result;
        expectWithinPackage(journal, begin, loads[k], end, k, policy, result);
        begin = end + 1;
    }

    // Closing: the summary is out; stopping sharing and closing the
    // connection end the run when they fail; a failed unload is only logged.
    for (std::size_t j = begin; j < count; ++j) {
        if (startsWith(journal[j], "IProductApiLoader.Unload(")) {
            result[j] = expect(Consequence::Nothing);
        } else {
            result[j] = expect(Consequence::RunEnds);
            result[j].afterSummary = true;
        }
    }
    return result;
}

void checkOutcome(const RunFacts& facts, const RunOutcome& outcome,
                  const std::vector<std::string>& texts, std::vector<std::string>& problems) {
    const long n = facts.firstFailure;
    if (n <= 0 || static_cast<std::size_t>(n) > facts.expectations.size())
        return;
    const std::vector<std::string>& journal = outcome.journal;
    const std::size_t at = static_cast<std::size_t>(n - 1);
    // The run takes the clean run's road up to the failure; where it did not
    // get there (a hang, a crash), the other checks speak.
    if (journal.size() <= at || !failedLine(journal[at]))
        return;
    const Expectation& e = facts.expectations[at];
    const std::string& operation = journal[at].substr(0, journal[at].find('('));
    const std::vector<std::string>& packages = facts.packages;
    const std::size_t count = packages.size();
    const unsigned long code = outcome.result.exitCode;
    const std::string& output = outcome.result.output;
    const bool summary = output.find("Successful : ") != std::string::npos;
    const bool endedEarly = code != 0 && !summary;

    auto fault = [&](const std::string& what) {
        problems.push_back("after " + operation + " (operation " + std::to_string(n) +
                           ") failed: " + what);
    };
    auto label = [&](std::size_t k) { return labelOf(packages[k], k + 1, count); };
    auto done = [&](std::size_t k) {
        return std::find(texts.begin(), texts.end(), label(k) + "done.") != texts.end();
    };
    auto loadOf = [&](std::size_t k, std::size_t from = 0) {
        for (std::size_t j = from; j < journal.size(); ++j)
            if (startsWith(journal[j], "IVariantPackageLoader.Load(\"" + packages[k] + "\""))
                return j;
        return journal.size();
    };
    auto started = [&](std::size_t k) { return loadOf(k) < journal.size(); };
    auto shown = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    };
    // Nothing of the packages after k may have been started.
    auto nothingAfter = [&](std::size_t k) {
        for (std::size_t later = k == Expectation::kNoPackage ? 0 : k + 1; later < count; ++later)
            if (started(later))
                fault("package " + std::to_string(later + 1) + " started after the run ended");
    };

    switch (e.consequence) {
    case Consequence::Unjudged:
        return;

    case Consequence::Nothing:
        // With more operations failing after it, those decide.
        if (!facts.onlyThatOne)
            return;
        if (code != 0 || !summary)
            fault("the run did not end normally (exit code " + hex(code) + ")");
        for (std::size_t k = 0; k < count; ++k)
            if (!done(k))
                fault("package " + std::to_string(k + 1) + " not done");
        return;

    case Consequence::Retry: {
        const std::string retry = label(e.package) + "Retry " + std::to_string(e.flashAttempt);
        if (at + 1 >= journal.size() || !startsWith(journal[at + 1], "IFlasher.Finish("))
            fault("the flasher was not finished before the next attempt");
        if (!facts.onlyThatOne) {
            // The flasher cannot be finished either: the variant fails.
            if (done(e.package))
                fault("package " + std::to_string(e.package + 1) + " shown done");
            return;
        }
        const std::size_t next = e.package + 1 < count ? loadOf(e.package + 1, at) : journal.size();
        bool again = false;
        for (std::size_t j = at + 1; j < next && !again; ++j)
            again = startsWith(journal[j], "IFlasher.Flash(");
        if (!again)
            fault("no further attempt with " +
                  std::to_string(facts.flashAttempts - e.flashAttempt) + " left");
        if (!shown(retry))
            fault("\"" + retry + "\" not shown");
        if (!shown(label(e.package) + facts.failureText))
            fault("the reason \"" + facts.failureText + "\" not shown");
        if (!done(e.package))
            fault("package " + std::to_string(e.package + 1) + " not done after its retry");
        if (code != 0 || !summary)
            fault("the run did not end normally (exit code " + hex(code) + ")");
        return;
    }

    case Consequence::VariantFails: {
        const std::size_t k = e.package;
        if (done(k))
            fault("package " + std::to_string(k + 1) + " shown done");
        if (facts.abortOnFirstFailure) {
            if (!endedEarly)
                fault("-a did not end the run");
            else if (code != facts.failureCode && !(code >= 2 && code <= 35))
                fault("-a ended the run with " + hex(code) + ", neither the failure's code " +
                      hex(facts.failureCode) + " nor an error of quarn's own");
            nothingAfter(k);
            return;
        }
        if (!facts.onlyThatOne)
            return;
        // One failure in a variant without -a: the loop goes on with the
        // next package, or after the last to the summary (the agreement
        // checks compare the list and the counts with the packages shown).
        if (k + 1 < count ? !started(k + 1) : !summary)
            fault("the run did not go on after package " + std::to_string(k + 1) + " (exit code " +
                  hex(code) + ")");
        if (e.flashAttempt > 0) {
            // The last attempt failed: the reason is shown, and the
            // connection is closed before anything else is done.
            if (!shown(label(k) + facts.failureText))
                fault("the reason \"" + facts.failureText + "\" not shown");
            const std::size_t next = k + 1 < count ? loadOf(k + 1, at) : journal.size();
            bool closed = false;
            for (std::size_t j = at + 1; j < next && !closed; ++j)
                closed = journal[j] == "IConnection.Close()";
            if (!closed)
                fault("the connection was not closed after the last attempt");
        }
        return;
    }

    case Consequence::RunEnds: {
        const unsigned long expected = e.exitCode ? e.exitCode : facts.failureCode;
        if (code != expected)
            fault("the run ended with " + hex(code) + " instead of " + hex(expected));
        if (!e.afterSummary && summary)
            fault("the run went on to its summary");
        if (!e.afterSummary)
            nothingAfter(e.package);
        return;
    }
    }
}

} // namespace quarn::sweep
