#pragma once

#include "core/PathPlatform.h"
#include "core/RunOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

// The arguments as the process got them; the first is the program path.
using Arguments = std::vector<std::string>;

// True when any argument, lower-cased, equals `name` ("-SF" matches "-sf").
bool hasFlag(const std::string& name, const Arguments& args);
// The argument after the first one that equals `name` (lower-cased) and is not
// the last; empty when there is none.
std::string optionValue(const std::string& name, const Arguments& args);
// Index of the argument that optionValue returns; args.size() when none.
std::size_t optionValueIndex(const std::string& name, const Arguments& args);

// The usual decimal conversion: leading blanks, a sign, digits up to the first
// other character; 0 when there are none. Values beyond 32 bits are clamped.
std::int32_t toNumber(const std::string& text);

// Upper case, the default GRDX connection when empty, "BUS_NAME:" in front
// when the text does not begin with it.
std::string normalizeConnectionString(const std::string& text);

struct SharingArguments {
    std::int32_t port;
    std::int32_t mode; // 0 read-only, 1 full control
    std::int32_t maxClients;
};
// "<port>,<r|rw>,<clients>"; raises ErrorCode 13 when malformed.
SharingArguments parseSharingArguments(const std::string& text);

// The command line as logged: every argument followed by one blank, and every
// argument that follows a "-pin" in any case (a PIN, wherever the option
// reader finds it or not) replaced by "****".
std::string commandLineText(const Arguments& args);

// What the command line gives before validation: the record and the raw
// values that validation still needs.
struct CommandLine {
    RunOptions options;
    std::string variantPattern;           // -v, as given
    std::string variantListFile;          // -vf, normalised
    std::string connection;               // -c, as given
    std::string phoneListFile;            // -cf, normalised: the phones of a station
    std::string stationLink;              // the station's hidden switch, as given
    std::string reportsPattern;           // -reports, as given: the run reports that make a page
    std::vector<std::string> reportFiles; // the files it names, once validated
    bool pathTooLong = false;             // a path or the working directory exceeds 260 characters
    // Each path option that was read, with its value as given and normalised.
    struct GivenPath {
        std::string option;
        std::string given;
        std::string normalized;
        bool isFile;
    };
    std::vector<GivenPath> givenPaths;
};

// Backslashes, absolute (relative paths are put behind `currentDirectory`,
// which ends in "\"), a final "\" for directories, "." and ".." resolved by
// the platform's canonicalisation. Empty for an empty path; no value when the
// result does not fit in 260 characters.
std::optional<std::string> normalizePath(const std::string& path, bool isFile,
                                         const std::string& currentDirectory,
                                         const PathPlatform& platform);

// Upper bounds of the numeric options: a larger value would make a run retry
// or wait practically forever.
inline constexpr std::int32_t kMaxFlashRetryCount = 100;
inline constexpr std::int32_t kMaxWaitMs = 3600000;         // one hour, for -pwrt and -onto
inline constexpr std::int32_t kMaxHangLimitSeconds = 86400; // one day, for -hang

// The options that take a value, and the switches.
const std::vector<std::string>& valueOptions();
const std::vector<std::string>& switchOptions();

// Raises ErrorCode kNotInCodePage, naming the option, when the value that the
// option reader takes for an option is one of the `unrepresentable` arguments
// (indices into args): a name the system's code page cannot carry would reach
// the program with "?" in its place, which a file search takes as a wildcard.
// A -vf value given with -v is ignored, as -vf itself is.
void refuseUnrepresentableValues(const Arguments& args,
                                 const std::vector<std::size_t>& unrepresentable);

// The warning lines for what the option rules take without a word but the
// operator hardly meant: an argument that looks like an option but is none
// (an option typed with an en dash, "-xyz"; stray values are not named), a number with
// characters after its digits or none at all, and an option that needs a
// value given as the last argument. Empty for a command line without them.
std::vector<std::string> commandLineWarnings(const Arguments& args);

// Raises ErrorCode kRunReportUnusable when -pr or -ph is given without a
// path (as the last argument, or with an empty value): the run would go
// unreported, or without its page.
void refuseRunReportWithoutPath(const Arguments& args);

// Reads the options and computes the defaults. `currentDirectory` ends in "\".
CommandLine readCommandLine(const Arguments& args, const std::string& currentDirectory,
                            const PathPlatform& platform);

// Checks the paths and collects the variant packages, raising the ErrorCode
// of the first failing check. Before the checks of the option rules, every
// path quarn would open or create is refused (kNotAFile, naming its option)
// when it names a device, or a folder where a file is expected; and every
// package that a -vf list names is refused when it names a device
// (kNotAFile) or holds a "?" or "*" (kNotInCodePage: a list is not
// expanded, and "?" is what a name the code page cannot carry turns into).
void validate(CommandLine& commandLine, const PathPlatform& platform);

// The checks of the reports mode (-reports with -ph), which reads run
// reports and writes their page and needs no package: the path checks of
// validate, the page's path, and the report files (`reportFiles`), of which
// there must be at least one (kNoRunReports), none of them the page itself.
void validateReportsPage(CommandLine& commandLine, const PathPlatform& platform);

inline constexpr const char* kDefaultConnection =
    "BUS_NAME:GRDX_USB DEVICE_INDEX:0 SERIAL_NUM:000000000000";

} // namespace quarn
