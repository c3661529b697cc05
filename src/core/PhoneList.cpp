#include "core/PhoneList.h"

#include "core/ErrorCode.h"
#include "core/HexCode.h"
#include "core/LogNaming.h"
#include "core/PhoneName.h"
#include "core/VariantList.h"

#include <map>

namespace quarn {

namespace {

const std::string kTheFile = "the file containing connection strings";

// A -vf list's message, worded for the list of phones.
std::string forPhoneList(std::string message) {
    const std::string listWords = "VPL paths";
    if (const std::size_t at = message.find(listWords); at != std::string::npos)
        message.replace(at, listWords.size(), "connection strings");
    return message;
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// A line of the file that names a phone, with its number in the file.
struct PhoneLine {
    std::size_t number;
    std::string text;
};

[[noreturn]] void refuseLine(std::size_t number, const std::string& why) {
    throw ErrorCode(kStationProblem,
                    "Line " + std::to_string(number) + " of " + kTheFile + " " + why);
}

// The lines that name phones, without the blanks and tabs around them; a
// line of only blanks and tabs names none. A control character (an escape
// sequence would act on the screen that shows the line; a lone CR is left by
// CR-only line ends) or a line longer than a connection string can be is
// refused, naming the line.
std::vector<PhoneLine> phoneLines(const std::string& text) {
    std::vector<PhoneLine> found;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        ++number;
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
        for (char c : line)
            if (c != '\t' && isControl(c))
                refuseLine(
                    number,
                    "holds a control character (" + hexCode(static_cast<unsigned char>(c)) +
                        (c == '\r' ? ", a CR without its LF: are the line ends CR only?" : "") +
                        "), which no connection string has.");
        if (line.size() > kMaxConnectionStringLength)
            refuseLine(number, "is " + std::to_string(line.size()) + " characters long: a " +
                                   "connection string has at most " +
                                   std::to_string(kMaxConnectionStringLength) + ".");
        found.push_back({number, std::move(line)});
    }
    return found;
}

// Two lines that name one phone would have two quarns drive it.
void refuseSamePhoneTwice(const std::vector<PhoneLine>& lines) {
    std::map<std::string, std::size_t> lineOf;
    for (const PhoneLine& line : lines) {
        const std::string name = phoneName(line.text);
        const auto [earlier, isNew] = lineOf.emplace(name, line.number);
        if (!isNew)
            throw ErrorCode(kPhoneInUse, "Lines " + std::to_string(earlier->second) + " and " +
                                             std::to_string(line.number) + " of " + kTheFile +
                                             " name the same phone (" + name +
                                             "): a phone is driven by one quarn at a time.");
    }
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
    std::vector<PhoneLine> lines;
    try {
        const auto bytes = platform.readFile(file);
        if (bytes)
            lines = phoneLines(listFileText(*bytes, platform));
    } catch (const ErrorCode& e) {
        if (e.code() == kStationProblem)
            throw;
        throw ErrorCode(e.code(), forPhoneList(e.text()));
    }
    if (lines.empty())
        throw ErrorCode(kNoPackagesFound, "The file containing connection strings holds none.");
    refuseSamePhoneTwice(lines);
    // The station's log and each phone's take a number of the ring each.
    if (lines.size() >= kLogRingSize)
        throw ErrorCode(kNoFreeLogNumber,
                        "The file containing connection strings names " +
                            std::to_string(lines.size()) + " phones: the log ring has " +
                            std::to_string(kLogRingSize) +
                            " numbers (00 to 99), one for the station and one for each phone, "
                            "so a station has at most " +
                            std::to_string(kLogRingSize - 1) + " phones.");
    if (o.shareConnection && lines.size() > 1)
        throw ErrorCode(kStationProblem,
                        "-cs shares one connection on one port: it cannot be given with "
                        "-cf naming several phones.");
    o.phoneConnections.clear();
    for (const PhoneLine& line : lines)
        o.phoneConnections.push_back(normalizeConnectionString(line.text));
}

} // namespace quarn
