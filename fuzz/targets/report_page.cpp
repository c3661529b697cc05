// A run report as a line collects it, whatever its bytes: read (each line
// checked against the schema), then made into a page. The page never holds
// an element that the page itself did not make: the text of a record stays
// text, and the page stays UTF-8 without control characters.

#include "core/HtmlText.h"
#include "core/RunPage.h"
#include "core/RunReportReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

// The elements that the page writes; any other would come from a record.
const std::set<std::string> kElements = {
    "html", "head",    "meta", "title", "style",   "body",  "h1",    "h2",    "h3",
    "p",    "b",       "a",    "span",  "section", "div",   "table", "thead", "tbody",
    "tr",   "th",      "td",   "dl",    "dt",      "dd",    "ul",    "li",    "svg",
    "defs", "pattern", "rect", "line",  "g",       "title", "text",
};

void checkElements(const std::string& html) {
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        std::size_t from = at + 1;
        if (from < html.size() && (html[from] == '/' || html[from] == '!'))
            ++from;
        std::size_t to = from;
        while (to < html.size() && std::isalnum(static_cast<unsigned char>(html[to])))
            ++to;
        const std::string name = html.substr(from, to - from);
        if (name != "DOCTYPE" && !kElements.count(name))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReportRuns runs;
    std::vector<ReportProblem> problems;
    readReportFile("fuzz.jsonl", text, runs, problems);
    // The same text as a live run's records, which are not checked.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        runs.add(nlohmann::json::parse(text.substr(at, end - at), nullptr, false));
        at = end + 1;
    }
    RunPageInput input;
    input.fromReports = true;
    input.problems = problems;
    input.files = {"fuzz.jsonl"};
    for (const ReportRunRecords& run : runs.runs())
        input.runs.push_back(pageRun(run));
    sortNewestFirst(input.runs);
    const std::string html = runPageHtml(input);
    checkElements(html);
    // UTF-8 throughout, without a control character: the escaping of what is
    // left once the markup characters are gone changes nothing.
    std::string plain;
    for (char c : html)
        if (std::string_view("<>&\"'").find(c) == std::string_view::npos)
            plain += c;
    if (htmlText(plain) != plain)
        std::abort();
    return 0;
}
