/*
 * Draws a run as one SVG string. timelineSvg takes the run's span, derives from it and the median
 * package length a scale from milliseconds to pixels, and uses that one scale for ticks, bars,
 * steps and marks, so that they line up. rowsOf sorts the packages into rows first, since the row
 * count sets the height. Within a row, shapes are written in painting order, because SVG draws
 * later elements over earlier ones. The rows hold pointers into the PageRun, which must stay
 * unchanged until the drawing is done.
 */
#include "core/RunTimeline.h"

#include "core/HtmlText.h"
#include "core/PageText.h"

#include <algorithm>
#include <array>

namespace quarn {

namespace {

constexpr double kLabelWidth = 170; // the row labels, left of the plot
constexpr double kMinPlot = 900;    // about a screen's width
constexpr double kMaxPlot = 24000;  // still drawn at once by a browser
constexpr double kTypicalBar = 28;  // a typical package, wide enough for its steps
constexpr double kAxisHeight = 24;
constexpr double kRowHeight = 34;
constexpr double kBarHeight = 22;
constexpr double kLabelRoom = 90;     // between two tick labels
constexpr double kStepsShownFrom = 4; // narrower bars show only their result

// Looked up by stepColourIndex; the last, s8, is for a step name that kStepNames does not list.
const std::array<const char*, kStepColours> kStepClasses = {"s0", "s1", "s2", "s3", "s4",
                                                            "s5", "s6", "s7", "s8"};

// A name's position picks its class, so the order here decides the colour: "spr" is at index 4 and
// gets s4.
const std::array<const char*, kStepColours - 1> kStepNames = {
    "load_package",          "read_mode",     "sim_lock",
    "flashing_and_settings", "spr",           "power_cycle_or_mode_restore",
    "online_wait",           "package_check",
};

// Starts with a space, so that calls can be chained straight after a tag name.
std::string attribute(const char* name, double value) {
    return std::string(" ") + name + "=\"" + svgNumber(value) + "\"";
}

// Appends a rectangle: the timeline has thousands, written straight into the page.
void appendRect(std::string& out, std::string_view cls, double x, double y, double width,
                double height) {
    out += "<rect class=\"";
    out += cls;
    out += "\" x=\"";
    out += svgNumber(x);
    out += "\" y=\"";
    out += svgNumber(y);
    out += "\" width=\"";
    out += svgNumber(width);
    out += "\" height=\"";
    out += svgNumber(height);
    out += "\"/>";
}

std::string rect(std::string_view cls, double x, double y, double width, double height) {
    std::string out;
    appendRect(out, cls, x, y, width, height);
    return out;
}

// What a bar's tooltip says of its package.
std::string packageTitle(const PagePackage& p, const PageRun& run) {
    std::string title = std::to_string(p.position) + "/" + std::to_string(p.count) + " " +
                        p.package + ": " + (p.failed ? "failed" : "done");
    if (!p.failedStep.empty())
        title += " in " + p.failedStep;
    if (!p.errorText.empty())
        title += " (" + p.errorText + ")";
    title += ", " + durationText(p.durationMs);
    // The time is shown in the offset of the run's start, so it is left out when the run has none.
    if (const auto start = p.start(); start && run.start)
        title += ", from " + clockTime(start->instantMs, run.start->offsetMinutes, true);
    return title;
}

// One row of the drawing. phone is null for a single run and for the "No phone" row; the pointers
// are borrowed from the PageRun.
struct Row {
    std::string label;
    std::string detail;
    const PagePhone* phone = nullptr;
    std::vector<const PagePackage*> packages;
};

// "USB DEVICE_INDEX:2" for "BUS_NAME:USB DEVICE_INDEX:2".
std::string shortConnection(const std::string& connection) {
    const std::string bus = "BUS_NAME:";
    return connection.starts_with(bus) ? connection.substr(bus.size()) : connection;
}

// A label's text cut to the room left of the plot, whole UTF-8 characters.
std::string labelFit(const std::string& text) {
    constexpr std::size_t kRoom = 27;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. The cut therefore
        // falls before the first byte of the 28th character, and a text of exactly 27 stays whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (++characters > kRoom)
            return text.substr(0, i) + "\xE2\x80\xA6"; // an ellipsis
    }
    return text;
}

std::vector<Row> rowsOf(const PageRun& run) {
    std::vector<Row> rows;
    if (!run.isStation) {
        rows.push_back({"Phone", shortConnection(run.connection)});
        for (const PagePackage& p : run.packages)
            rows.back().packages.push_back(&p);
        return rows;
    }
    // A phone gets its row even if it took no package.
    for (const PagePhone& phone : run.phones) {
        rows.push_back(
            {"Phone " + std::to_string(phone.number), shortConnection(phone.connection), &phone});
        for (const PagePackage& p : run.packages)
            if (p.phone == phone.number)
                rows.back().packages.push_back(&p);
    }
    // A package that names no phone of the station (the station failed it
    // before any phone took it).
    Row other{"No phone"};
    for (const PagePackage& p : run.packages)
        if (!p.phone)
            other.packages.push_back(&p);
    if (!other.packages.empty())
        rows.push_back(other);
    return rows;
}

// The median, which a few very long or very short packages hardly move. With an even count it is
// the upper of the middle two: 10, 20, 30 and 40 give 30. Only that element has to be in its
// place, so nth_element does without a full sort.
std::int64_t typicalPackageMs(const PageRun& run) {
    std::vector<std::int64_t> durations;
    for (const PagePackage& p : run.packages)
        durations.push_back(p.durationMs);
    if (durations.empty())
        return 0;
    std::nth_element(durations.begin(), durations.begin() + durations.size() / 2, durations.end());
    return durations[durations.size() / 2];
}

} // namespace

TimelineScale timelineScale(const RunSpan& span, std::int64_t typicalPackageMs) {
    // At least 1 ms, so that a run whose records share one instant does not divide by zero.
    const double spanMs = static_cast<double>(std::max<std::int64_t>(1, span.toMs - span.fromMs));
    // For an hour of packages that typically take 30 s, filling 900 px gives 0.00025 px per ms, a
    // 28 px bar asks for about 0.00093, and the 24000 px cap allows about 0.0067. The middle value
    // stands, and the plot becomes 3360 px wide.
    double pxPerMs = kMinPlot / spanMs;
    if (typicalPackageMs > 0)
        pxPerMs = std::max(pxPerMs, kTypicalBar / static_cast<double>(typicalPackageMs));
    // Applied last, so the cap wins over the bar width: in a very long run of short packages, bars
    // get narrower than 28 px.
    pxPerMs = std::min(pxPerMs, kMaxPlot / spanMs);
    return {span.fromMs, span.offsetMinutes, kLabelWidth, spanMs * pxPerMs, pxPerMs};
}

TimelineTicks timelineTicks(const TimelineScale& scale, std::int64_t toMs) {
    static const std::int64_t intervals[] = {
        100,     200,      500,      1000,     2000,     5000,      10000,     15000,
        30000,   60000,    120000,   300000,   600000,   900000,    1800000,   3600000,
        7200000, 10800000, 21600000, 43200000, 86400000, 172800000, 604800000,
    };
    TimelineTicks ticks;
    // The longest interval stands if even that one leaves too little room.
    ticks.intervalMs = intervals[std::size(intervals) - 1];
    // The list ascends, so the first that fits is the shortest. At 0.00093 px per ms a label needs
    // about 96 s, which picks 120000 ms.
    for (std::int64_t interval : intervals)
        if (static_cast<double>(interval) * scale.pxPerMs >= kLabelRoom) {
            ticks.intervalMs = interval;
            break;
        }
    // A span far beyond a day (times that make no sense) still gets a few
    // hundred ticks at most.
    while ((toMs - scale.fromMs) / ticks.intervalMs > 400)
        ticks.intervalMs *= 2;
    // Round in the run's own clock, so that the labels are whole times.
    const std::int64_t offset = scale.offsetMinutes * 60000LL;
    const std::int64_t local = scale.fromMs + offset;
    // For a positive local time the division rounds down, to a multiple that may lie before the
    // start and so left of the plot; the step below then moves it in. With ticks every 2 minutes,
    // a run that starts at 10:01:30 gives 10:00:00, then 10:02:00.
    std::int64_t tick = (local / ticks.intervalMs) * ticks.intervalMs - offset;
    if (tick < scale.fromMs)
        tick += ticks.intervalMs;
    for (; tick <= toMs; tick += ticks.intervalMs)
        ticks.instantsMs.push_back(tick);
    return ticks;
}

std::size_t stepColourIndex(const std::string& name) {
    for (std::size_t i = 0; i < kStepNames.size(); ++i)
        if (name == kStepNames[i])
            return i;
    return kStepNames.size();
}

std::string timelineDefinitions() {
    // Zero-sized, so it shows nothing itself and only holds the pattern under the id "hatch".
    return "<svg class=\"defs\" width=\"0\" height=\"0\" aria-hidden=\"true\"><defs>"
           "<pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#fff\" "
           "fill-opacity=\"0.35\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#000\" "
           "stroke-width=\"3\"/></pattern></defs></svg>";
}

std::string timelineSvg(const PageRun& run, const std::string& idPrefix) {
    const std::optional<RunSpan> span = runSpan(run);
    if (!span)
        return {};
    const TimelineScale scale = timelineScale(*span, typicalPackageMs(run));
    const std::vector<Row> rows = rowsOf(run);
    const double width = scale.left + scale.width + 12;
    const double height = kAxisHeight + static_cast<double>(rows.size()) * kRowHeight + 4;

    std::string svg = "<svg class=\"tl\"" + attribute("width", width) +
                      attribute("height", height) + " viewBox=\"0 0 " + svgNumber(width) + " " +
                      svgNumber(height) +
                      "\" role=\"img\" aria-label=\"Timeline: one row per phone, one bar per "
                      "package\">";

    // The axis: a tick and a line across the rows at every round time.
    const TimelineTicks ticks = timelineTicks(scale, span->toMs);
    // Labels carry only the precision that tells neighbouring ticks apart: seconds when they are
    // less than a minute apart, tenths when less than a second.
    const bool seconds = ticks.intervalMs < 60000;
    const bool tenths = ticks.intervalMs < 1000;
    svg += "<g class=\"axis\">";
    for (std::int64_t tick : ticks.instantsMs) {
        const double x = scale.x(tick);
        // Adding 1000 before the second remainder keeps the tenths from going negative for an
        // instant before zero: -300 gives 700 and so ".7".
        svg += "<line" + attribute("x1", x) + attribute("y1", kAxisHeight - 5) +
               attribute("x2", x) + attribute("y2", height) + "/><text" + attribute("x", x) +
               attribute("y", kAxisHeight - 9) + ">" +
               clockTime(tick, span->offsetMinutes, seconds) +
               (tenths ? "." + std::to_string((tick % 1000 + 1000) % 1000 / 100) : "") + "</text>";
    }
    svg += "</g>";

    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const double top = kAxisHeight + static_cast<double>(r) * kRowHeight;
        const double barTop = top + (kRowHeight - kBarHeight) / 2;
        // With the prefix "r1-", phone 2 gets "r1-row2" and a row without a phone "r1-rowx".
        // Different prefixes keep the ids of several runs on one page apart.
        const std::string rowId =
            idPrefix + "row" + (row.phone ? std::to_string(row.phone->number) : std::string("x"));
        // The lane comes first, as the background of the row. The visible detail may be cut by
        // labelFit, so its title carries the whole text.
        svg += "<g class=\"row\" id=\"" + htmlText(rowId) + "\">" +
               rect(r % 2 ? "lane odd" : "lane", 0, top, width, kRowHeight) +
               "<text class=\"label\"" + attribute("x", 6) + attribute("y", top + 14) + ">" +
               htmlText(row.label) + "</text><text class=\"detail\"" + attribute("x", 6) +
               attribute("y", top + 27) + "><title>" + htmlText(row.detail) + "</title>" +
               htmlText(labelFit(row.detail)) + "</text>";
        for (const PagePackage* p : row.packages) {
            const std::optional<PageTime> start = p->start();
            // Without a start there is no x to draw at, so the package gets no bar.
            if (!start)
                continue;
            // An end before the start is raised to the start, so that the bar does not run
            // backwards; without an end, the duration gives one.
            const std::int64_t endMs = p->end ? std::max(p->end->instantMs, start->instantMs)
                                              : start->instantMs + p->durationMs;
            const double x = scale.x(start->instantMs);
            // A package too short for the scale still gets 1.5 px, so that it can be seen.
            const double w = std::max(1.5, scale.x(endMs) - x);
            svg += p->failed ? "<g class=\"pkg failed\" id=\"" : "<g class=\"pkg\" id=\"";
            svg += htmlText(idPrefix);
            svg += 'b';
            svg += std::to_string(p->position);
            svg += "\"><title>";
            svg += htmlText(packageTitle(*p, run));
            svg += "</title>";
            appendRect(svg, p->failed ? "bar fbar" : "bar", x, barTop, w, kBarHeight);
            // A failed bar below this width goes without its outline too and differs only by the
            // class fbar.
            if (w >= kStepsShownFrom) {
                for (const PageStep& step : p->steps) {
                    if (!step.start)
                        continue;
                    const double sx = scale.x(step.start->instantMs);
                    const double sw =
                        std::max(0.5, static_cast<double>(step.durationMs) * scale.pxPerMs);
                    appendRect(svg, kStepClasses[stepColourIndex(step.name)], sx, barTop, sw,
                               kBarHeight);
                    // Laid over the step's own colour on the same rectangle, so it has to come
                    // second.
                    if (step.failed)
                        appendRect(svg, "hatch", sx, barTop, sw, kBarHeight);
                }
                // Comes after the steps, which would otherwise paint over it; it reaches 1.5 px
                // beyond the bar above and below.
                if (p->failed)
                    appendRect(svg, "fo", x, barTop - 1.5, w, kBarHeight + 3);
            }
            svg += "</g>";
        }
        // Where a phone left the station: a mark at the time it left.
        if (row.phone && row.phone->left) {
            // The recorded time is preferred; failing that, the end of the last package in the row
            // is taken. With neither, no mark is drawn.
            std::optional<std::int64_t> at;
            if (row.phone->leftAt)
                at = row.phone->leftAt->instantMs;
            else if (!row.packages.empty() && row.packages.back()->end)
                at = row.packages.back()->end->instantMs;
            if (at) {
                const double x = scale.x(*at);
                svg += "<g class=\"left\" id=\"" + htmlText(rowId + "-left") + "\"><title>" +
                       htmlText("Left the station: " + row.phone->leftWhy) + "</title><line" +
                       attribute("x1", x) + attribute("y1", top + 2) + attribute("x2", x) +
                       attribute("y2", top + kRowHeight - 2) + "/><text" + attribute("x", x + 4) +
                       attribute("y", top + 14) + ">left</text></g>";
            }
        }
        svg += "</g>";
    }
    svg += "</svg>";
    return svg;
}

} // namespace quarn
