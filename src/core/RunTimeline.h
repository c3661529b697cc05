#pragma once

// The timeline of a run as SVG: one row per phone (one row for a single
// run), each package a bar from its start to its end divided into its steps,
// a time axis in the run's clock time. A failed package is outlined with a
// dashed line and its failed step hatched, so that both show without
// colour; a phone that left the station is marked where it left.

#include "core/RunPageModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// Where times fall on the timeline.
struct TimelineScale {
    std::int64_t fromMs = 0;
    int offsetMinutes = 0;
    double left = 0;  // x of fromMs: the row labels are left of it
    double width = 0; // of the plot, beyond `left`
    double pxPerMs = 0;
    double x(std::int64_t ms) const { return left + static_cast<double>(ms - fromMs) * pxPerMs; }
};

// A scale for the span on which a package of the typical length is a bar
// wide enough to show its steps; the plot stays between a screen's width and
// a bound that a browser draws at once.
TimelineScale timelineScale(const RunSpan& span, std::int64_t typicalPackageMs);

// The instants of the axis' ticks: whole multiples, in the run's clock, of
// the shortest round interval that leaves room for a label between ticks.
struct TimelineTicks {
    std::int64_t intervalMs = 0;
    std::vector<std::int64_t> instantsMs;
};
TimelineTicks timelineTicks(const TimelineScale& scale, std::int64_t toMs);

// The step's index in the timeline's colours: the report's steps in their
// order, and one more index for any other name.
std::size_t stepColourIndex(const std::string& name);
inline constexpr std::size_t kStepColours = 9;

// The run's timeline, its ids starting with `idPrefix` ("r1-"). Empty when
// no record of the run has a time.
std::string timelineSvg(const PageRun& run, const std::string& idPrefix);

// The hatching that marks a failed step, defined once for the whole page.
std::string timelineDefinitions();

} // namespace quarn
