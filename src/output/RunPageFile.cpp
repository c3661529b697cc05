#include "output/RunPageFile.h"

#include "core/RunPage.h"
#include "platform/WholeFile.h"

namespace quarn {

bool RunPageFile::record(const std::string& line) {
    records_.add(nlohmann::json::parse(line, nullptr, false));
    RunPageInput page;
    for (const ReportRunRecords& run : records_.runs())
        page.runs.push_back(pageRun(run));
    page.live = true;
    page.programVersion = programVersion_;
    return replaceWholeFile(path_, runPageHtml(page));
}

} // namespace quarn
