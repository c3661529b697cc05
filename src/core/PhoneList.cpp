#include "core/PhoneList.h"

#include "core/ErrorCode.h"
#include "core/VariantList.h"

namespace quarn {

namespace {

// A -vf list's message, worded for the list of phones.
std::string forPhoneList(std::string message) {
    const std::string listWords = "VPL paths";
    if (const std::size_t at = message.find(listWords); at != std::string::npos)
        message.replace(at, listWords.size(), "connection strings");
    return message;
}

} // namespace

void readPhoneList(CommandLine& commandLine, const PathPlatform& platform) {
    RunOptions& o = commandLine.options;
    const std::string& file = commandLine.phoneListFile;
    if (file.empty() || o.checkPackagesOnly)
        return;
    if (!commandLine.connection.empty())
        throw ErrorCode(kStationProblem, "-c and -cf cannot be given together: the "
                                         "file of -cf names every phone.");
    if (!platform.exists(file))
        throw ErrorCode(kPackageListNotFound,
                        "The given file containing connection strings was not found.");
    std::vector<std::string> lines;
    try {
        lines = readVariantList(file, platform);
    } catch (const ErrorCode& e) {
        throw ErrorCode(e.code(), forPhoneList(e.text()));
    }
    if (lines.empty())
        throw ErrorCode(kNoPackagesFound, "The file containing connection strings holds none.");
    if (o.shareConnection && lines.size() > 1)
        throw ErrorCode(kStationProblem,
                        "-cs shares one connection on one port: it cannot be given with "
                        "-cf naming several phones.");
    o.phoneConnections.clear();
    for (const std::string& line : lines)
        o.phoneConnections.push_back(normalizeConnectionString(line));
}

} // namespace quarn
