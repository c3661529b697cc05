// The counters of quarn's timing build. From the first Product API call on,
// every moment of the run is counted under the innermost open section (a
// Product API call, console output, a log write) or as the rest, for the
// whole run and for the package under way. A package starts with its load
// (each call through IVariantPackageLoader after the first, which configures
// the loader). The time from the process's start to the first Product API
// call is the startup. At exit the figures go to the file that
// QUARN_TIMING_REPORT names, or else to standard error.

#include "productapi/Timing.h"

#include <ProductApi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace quarn::timing {

namespace {

// The parts of the run, the rest last.
constexpr size_t kParts = 4;
constexpr size_t kRest = 3;
constexpr std::array<const char*, kParts> kPartNames = {"Product API calls", "console output",
                                                        "log writes", "the rest"};
using Ticks = std::array<LONGLONG, kParts>;

double milliseconds(LONGLONG ticks) {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency);
}

LONGLONG now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// Milliseconds since the process was created.
double sinceProcessStart() {
    FILETIME created, exited, kernel, user, current;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&current);
    auto value = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(value(current) - value(created)) / 10000.0;
}

LONGLONG total(const Ticks& ticks) {
    LONGLONG sum = 0;
    for (LONGLONG t : ticks)
        sum += t;
    return sum;
}

// "NAME: TOTAL ms = Product API calls X ms (P %) + console output ...".
void printLine(FILE* out, const std::string& name, const Ticks& ticks) {
    const double all = milliseconds(total(ticks));
    std::fprintf(out, "timing: %s: %.1f ms", name.c_str(), all);
    for (size_t part = 0; part < kParts; ++part)
        std::fprintf(out, " %s %s %.1f ms (%.0f %%)", part ? "+" : "=", kPartNames[part],
                     milliseconds(ticks[part]),
                     all > 0 ? 100.0 * milliseconds(ticks[part]) / all : 0.0);
    std::fprintf(out, "\n");
}

// The median of each figure over the given packages.
Ticks medians(std::vector<Ticks> packages) {
    Ticks result{};
    for (size_t part = 0; part < kParts; ++part) {
        std::vector<LONGLONG> values;
        for (const Ticks& p : packages)
            values.push_back(p[part]);
        std::sort(values.begin(), values.end());
        result[part] = values[values.size() / 2];
    }
    return result;
}

class Counters final : public Recorder {
  public:
    Counters() { recorder = this; }
    ~Counters() {
        recorder = nullptr;
        report();
    }

    void enter(Part part, const IID* iid) override {
        const bool packageLoader = iid && IsEqualIID(*iid, IID_IVariantPackageLoader);
        std::lock_guard lock(mutex_);
        const LONGLONG t = now();
        if (!started_ && part == Part::productApi) {
            started_ = true;
            startupMs_ = sinceProcessStart();
        } else {
            countSince(t);
        }
        if (packageLoader && loaderCalls_++ > 0)
            packages_.push_back({});
        open_.push_back(part);
        last_ = t;
    }

    void leave() override {
        std::lock_guard lock(mutex_);
        const LONGLONG t = now();
        countSince(t);
        open_.pop_back();
        last_ = t;
    }

  private:
    // The time since the last event goes to the innermost open section, or to
    // the rest when none is open.
    void countSince(LONGLONG t) {
        if (!started_)
            return;
        const size_t part = open_.empty() ? kRest : static_cast<size_t>(open_.back());
        run_[part] += t - last_;
        if (!packages_.empty())
            packages_.back()[part] += t - last_;
    }

    void report() {
        if (!started_)
            return;
        countSince(now());
        const char* path = std::getenv("QUARN_TIMING_REPORT");
        FILE* out = path ? std::fopen(path, "w") : stderr;
        if (!out)
            return;
        std::fprintf(out,
                     "timing: startup (process start to the first Product API call): %.1f ms\n",
                     startupMs_);
        printLine(out, "after the startup", run_);
        if (!packages_.empty()) {
            printLine(out, "first package", packages_.front());
            // The last package also holds the run's closing.
            if (packages_.size() > 2) {
                std::vector<Ticks> middle(packages_.begin() + 1, packages_.end() - 1);
                printLine(out, "other packages, median of " + std::to_string(middle.size()),
                          medians(middle));
            }
        }
        if (out != stderr)
            std::fclose(out);
    }

    std::mutex mutex_;
    bool started_ = false;
    double startupMs_ = 0;
    LONGLONG last_ = 0;
    std::vector<Part> open_;
    Ticks run_{};
    int loaderCalls_ = 0;
    std::vector<Ticks> packages_;
};

// Installed before main runs; reports at exit.
Counters counters;

} // namespace

} // namespace quarn::timing
