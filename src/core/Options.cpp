#include "core/Options.h"

#include "core/DeviceName.h"
#include "core/ErrorCode.h"
#include "core/FailedList.h"
#include "core/LogNaming.h"
#include "core/PathText.h"
#include "core/PhoneList.h"
#include "core/StationMessage.h"
#include "core/TextCase.h"
#include "core/VariantList.h"

#include <algorithm>
#include <limits>

namespace quarn {

bool hasFlag(const std::string& name, const Arguments& args) {
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& arg) { return lowerCase(arg) == name; });
}

std::size_t optionValueIndex(const std::string& name, const Arguments& args) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (lowerCase(args[i]) == name)
            return i + 1;
    return args.size();
}

std::string optionValue(const std::string& name, const Arguments& args) {
    std::size_t index = optionValueIndex(name, args);
    return index < args.size() ? args[index] : std::string();
}

std::optional<std::string> normalizePath(const std::string& path, bool isFile,
                                         const std::string& currentDirectory,
                                         const PathPlatform& platform) {
    if (path.empty())
        return std::string();
    std::string result = path;
    for (char& c : result)
        if (c == '/')
            c = '\\';
    if (isRelativePath(result))
        result = currentDirectory + result;
    if (!isFile && !result.ends_with('\\'))
        result += '\\';
    if (!fitsMaxPath(result))
        return std::nullopt;
    return platform.canonicalize(result);
}

std::int32_t toNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max() + 1LL)
            break;
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<long long>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string normalizeConnectionString(const std::string& text) {
    std::string result = upperCase(text);
    if (result.empty())
        return kDefaultConnection;
    if (!result.starts_with("BUS_NAME:"))
        result = "BUS_NAME:" + result;
    return result;
}

SharingArguments parseSharingArguments(const std::string& text) {
    std::size_t first = text.find(',');
    if (first == std::string::npos)
        throw ErrorCode(kSharingParametersMalformed);
    std::size_t second = text.find(',', first + 1);
    if (second == std::string::npos)
        throw ErrorCode(kSharingParametersMalformed);
    SharingArguments result{};
    result.port = toNumber(text.substr(0, first));
    std::string mode = lowerCase(text.substr(first + 1, second - first - 1));
    result.maxClients = toNumber(text.substr(second + 1));
    if (result.port <= 0 || result.maxClients <= 0)
        throw ErrorCode(kSharingParametersMalformed);
    if (mode == "r")
        result.mode = 0;
    else if (mode == "rw")
        result.mode = 1;
    else
        throw ErrorCode(kSharingParametersMalformed);
    return result;
}

std::string commandLineText(const Arguments& args) {
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool afterPin = i > 0 && lowerCase(args[i - 1]) == "-pin";
        text += (afterPin ? std::string("****") : args[i]) + " ";
    }
    return text;
}

CommandLine readCommandLine(const Arguments& args, const std::string& currentDirectory,
                            const PathPlatform& platform) {
    CommandLine result;
    RunOptions& o = result.options;
    o.currentDirectory = currentDirectory;

    o.abortOnFirstFailure = hasFlag("-a", args);
    o.skipFlashing = hasFlag("-sf", args);
    o.skipSettings = hasFlag("-ss", args);
    o.skipSprGeneration = hasFlag("-sv", args);
    o.skipMcuImage = hasFlag("-smcu", args);
    o.powerDownBetweenVariants = hasFlag("-pwrd", args);
    o.writeSimLock = hasFlag("-siml", args);
    o.shareConnection = hasFlag("-cs", args);
    o.skipProductCheck = hasFlag("-spc", args);
    o.swVersionInSprName = hasFlag("-swvpl", args);
    o.skipMemoryCardContent = hasFlag("-smmc", args);
    o.checkPackagesOnly = hasFlag("-check", args);

    auto path = [&](const char* option, bool isFile) {
        const std::string given = optionValue(option, args);
        auto normalized = normalizePath(given, isFile, currentDirectory, platform);
        if (!normalized) {
            result.pathTooLong = true;
            return std::string();
        }
        if (!given.empty())
            result.givenPaths.push_back({option, given, *normalized, isFile});
        return *normalized;
    };
    o.logDirectory = path("-pl", false);
    o.sprDirectory = path("-po", false);
    o.adlLoaderDirectory = path("-padl", false);
    o.productApiPath = path("-pa", true);
    o.simLockFilePath = path("-psiml", true);
    o.rdCertificatePath = path("-prdc", true);
    o.runReportPath = path("-pr", true);
    o.runPagePath = path("-ph", true);
    o.smartCardPin = optionValue("-pin", args);
    o.onlineTimeoutMs = toNumber(optionValue("-onto", args));
    o.powerDownTimeMs = toNumber(optionValue("-pwrt", args));
    o.flashRetryCount = toNumber(optionValue("-r", args));

    result.variantPattern = optionValue("-v", args);
    // -vf given with -v is ignored entirely, its path not even normalised.
    if (result.variantPattern.empty())
        result.variantListFile = path("-vf", true);
    result.connection = optionValue("-c", args);
    result.phoneListFile = path("-cf", true);
    result.stationLink = optionValue(kStationLinkSwitch, args);
    result.reportsPattern = optionValue("-reports", args);
    if (const std::int32_t hang = toNumber(optionValue("-hang", args)); hang > 0)
        o.hangLimitSeconds = hang;
    o.commandLineWarnings = commandLineWarnings(args);

    if (o.rdCertificatePath.empty()) {
        o.noRdCertificate = true;
        if (o.onlineTimeoutMs == 0)
            o.onlineTimeoutMs = 40000;
    } else {
        o.noRdCertificate = false;
    }
    // A negative pause would be practically endless: it gets the default, as 0 does.
    if (o.powerDownTimeMs <= 0)
        o.powerDownTimeMs = 2000;
    if (o.flashRetryCount < 1)
        o.flashRetryCount = 1;

    if (o.shareConnection) {
        try {
            SharingArguments sharing = parseSharingArguments(optionValue("-cs", args));
            o.sharingPort = sharing.port;
            o.sharingMode = sharing.mode;
            o.sharingMaxClients = sharing.maxClients;
        } catch (const ErrorCode&) {
            o.shareConnection = false;
        }
    }
    return result;
}

// -cf, -hang and the station's switch are a station's: its phones, its hang
// limit, and the link of the phone processes it starts.
const std::vector<std::string>& valueOptions() {
    static const std::vector<std::string> options = {
        "-v",  "-vf",  "-c",     "-cs",      "-po",
        "-pl", "-pa",  "-psiml", "-prdc",    "-padl",
        "-r",  "-pin", "-pwrt",  "-onto",    "-pr",
        "-ph", "-cf",  "-hang",  "-reports", kStationLinkSwitch,
    };
    return options;
}

const std::vector<std::string>& switchOptions() {
    static const std::vector<std::string> options = {
        "-a",    "-sf", "-ss",  "-sv",    "-smcu", "-pwrd",
        "-siml", "-cs", "-spc", "-swvpl", "-smmc", "-check",
    };
    return options;
}

namespace {

// For each argument, whether the option reader uses it: as an option's name,
// or as the value that optionValue returns for one.
std::vector<bool> usedArguments(const Arguments& args) {
    std::vector<bool> used(args.size(), false);
    if (!used.empty())
        used[0] = true; // the program path
    for (const std::string& option : valueOptions()) {
        const std::size_t index = optionValueIndex(option, args);
        if (index < args.size())
            used[index] = true;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string name = lowerCase(args[i]);
        const auto isNamed = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        if (isNamed(valueOptions()) || isNamed(switchOptions()))
            used[i] = true;
    }
    return used;
}

// Blanks, a sign and digits, nothing else: what the decimal conversion reads whole.
bool isWholeNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t digits = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i > digits && i == text.size();
}

bool isValueOption(const std::string& argument) {
    const std::string name = lowerCase(argument);
    return std::find(valueOptions().begin(), valueOptions().end(), name) != valueOptions().end();
}

// True when argument `index` is the value of an option, not an option itself.
bool isOptionValue(const Arguments& args, std::size_t index) {
    return std::any_of(valueOptions().begin(), valueOptions().end(),
                       [&](const std::string& o) { return optionValueIndex(o, args) == index; });
}

// An argument that an operator meant as an option: it starts with "-" or
// "/", or it is a known option with its "-" typed as another character (an
// en dash, as a copied text gives it). Stray values stay unmentioned.
bool looksLikeOption(const std::string& argument) {
    if (argument.starts_with('-') || argument.starts_with('/'))
        return true;
    std::size_t start = 0;
    while (start < argument.size() && static_cast<unsigned char>(argument[start]) >= 0x80)
        ++start;
    if (start == 0)
        return false;
    const std::string name = "-" + lowerCase(argument.substr(start));
    const auto known = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    return known(valueOptions()) || known(switchOptions());
}

} // namespace

std::vector<std::string> commandLineWarnings(const Arguments& args) {
    std::vector<std::string> warnings;
    const std::vector<bool> used = usedArguments(args);
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (used[i] || !looksLikeOption(args[i]))
            continue;
        // A PIN stays out of sight wherever it stands.
        const bool afterPin = lowerCase(args[i - 1]) == "-pin";
        warnings.push_back("WARNING: \"" + (afterPin ? std::string("****") : args[i]) +
                           "\" is no option of quarn, nor the value of one: it is ignored.");
    }
    for (const char* option : {"-r", "-pwrt", "-onto", "-hang"}) {
        const std::size_t index = optionValueIndex(option, args);
        if (index < args.size() && !isWholeNumber(args[index]))
            warnings.push_back(std::string("WARNING: The value of ") + option + ", \"" +
                               args[index] + "\", is not a whole number: it is read as " +
                               std::to_string(toNumber(args[index])) + ".");
    }
    if (args.size() < 2)
        return warnings;
    const std::size_t last = args.size() - 1;
    // -pr and -ph without their path are refused instead (refuseRunReportWithoutPath).
    const std::string lastName = lowerCase(args[last]);
    const bool reportRefused =
        (lastName == "-pr" || lastName == "-ph") && optionValue(lastName, args).empty();
    if (isValueOption(args[last]) && !isOptionValue(args, last) && !reportRefused)
        warnings.push_back("WARNING: " + lowerCase(args[last]) +
                           " is the last argument, without its value: it is ignored.");
    return warnings;
}

void refuseRunReportWithoutPath(const Arguments& args) {
    for (const auto& [option, file] :
         {std::pair<std::string, std::string>{"-pr", "run report"}, {"-ph", "run page"}}) {
        if (!optionValue(option, args).empty())
            continue;
        for (std::size_t i = 1; i < args.size(); ++i)
            if (lowerCase(args[i]) == option && !isOptionValue(args, i))
                throw ErrorCode(kRunReportUnusable,
                                option + " is given without the path of the " + file + " file.");
    }
}

void refuseUnrepresentableValues(const Arguments& args,
                                 const std::vector<std::size_t>& unrepresentable) {
    const bool variantListIgnored = !optionValue("-v", args).empty();
    for (const std::string& option : valueOptions()) {
        if (option == "-vf" && variantListIgnored)
            continue;
        const std::size_t index = optionValueIndex(option, args);
        if (std::find(unrepresentable.begin(), unrepresentable.end(), index) !=
            unrepresentable.end())
            throw ErrorCode(kNotInCodePage, "The value of " + option +
                                                " holds characters that the system code page "
                                                "cannot represent.");
    }
}

namespace {

void refuseAbove(const std::string& option, std::int32_t value, std::int32_t most) {
    if (value > most)
        throw ErrorCode(kNumberTooLarge, "The value of " + option + " is too large: at most " +
                                             std::to_string(most) + " is accepted.");
}

// A path that the run builds itself, named in full when it is too long: the
// operator sees which folder to shorten.
void refuseLongBuiltPath(const std::string& what, const std::string& path) {
    if (!fitsMaxPath(path))
        throw ErrorCode(kPathTooLong, "The path of the " + what +
                                          " that the run would build is longer than 260 "
                                          "characters: " +
                                          path);
}

[[noreturn]] void refuseNotAFile(const std::string& option, const std::string& what,
                                 const std::string& path) {
    throw ErrorCode(kNotAFile, "The value of " + option + " names " + what + ": " + path);
}

// The paths quarn opens or creates: a device would take a report, hang the
// reading of a list, or hand the flasher a port; a folder cannot be read or
// written as a file.
void refuseNonFiles(const CommandLine& commandLine, const PathPlatform& platform) {
    std::vector<CommandLine::GivenPath> paths = commandLine.givenPaths;
    for (const auto& [option, pattern] :
         {std::pair<const char*, const std::string&>{"-v", commandLine.variantPattern},
          {"-reports", commandLine.reportsPattern}})
        if (!pattern.empty())
            paths.push_back({option, pattern, pattern, false});
    for (const auto& p : paths) {
        // The canonical form may hide a device prefix ("\\.\" loses its ".").
        if (pathNamesDevice(p.given))
            refuseNotAFile(p.option, "a device, not a file", p.given);
        if (pathNamesDevice(p.normalized))
            refuseNotAFile(p.option, "a device, not a file", p.normalized);
        if (p.isFile && platform.isFolder(p.normalized))
            refuseNotAFile(p.option, "a folder, not a file", p.normalized);
    }
}

void refuseListedNonFiles(const std::vector<std::string>& packages) {
    for (const std::string& package : packages) {
        if (pathNamesDevice(package))
            throw ErrorCode(kNotAFile, "The file containing VPL paths names a device, "
                                       "not a file: " +
                                           package);
        if (package.find_first_of("?*") != std::string::npos)
            throw ErrorCode(kNotInCodePage,
                            "The file containing VPL paths holds a path with \"?\" or "
                            "\"*\", which is no file name (a list is not searched; a \"?\" "
                            "stands where a character was that the code page cannot "
                            "represent): " +
                                package);
    }
}

} // namespace

// The page replaces its file whole: it must not be a file that the run
// or the mode keeps.
void refusePageOver(const std::string& page, const std::string& file, const std::string& what) {
    if (!page.empty() && lowerCase(page) == lowerCase(file))
        throw ErrorCode(kRunReportUnusable,
                        "-ph names " + what + ", which the page would replace: " + file);
}

void validate(CommandLine& commandLine, const PathPlatform& platform) {
    RunOptions& o = commandLine.options;
    if (commandLine.pathTooLong)
        throw ErrorCode(kPathTooLong);
    refusePageOver(o.runPagePath, o.runReportPath, "the run report file of -pr");
    // The files that the run names itself must fit too, or the run would go
    // unlogged, or lose its list of failed variants.
    refuseLongBuiltPath("log file", logFilePath(o.logFolder(), "00"));
    refuseLongBuiltPath("failed-variants list", o.currentDirectory + failedVariantsFileName("00"));
    refuseNonFiles(commandLine, platform);
    refuseAbove("-r", o.flashRetryCount, kMaxFlashRetryCount);
    refuseAbove("-pwrt", o.powerDownTimeMs, kMaxWaitMs);
    refuseAbove("-onto", o.onlineTimeoutMs, kMaxWaitMs);
    refuseAbove("-hang", o.hangLimitSeconds, kMaxHangLimitSeconds);
    if (!commandLine.variantPattern.empty()) {
        auto pattern =
            normalizePath(commandLine.variantPattern, true, o.currentDirectory, platform);
        if (!pattern)
            throw ErrorCode(kPathTooLong);
        o.variantPackages = collectVariantFiles(*pattern, platform);
        if (!platform.exists(folderOf(*pattern)))
            throw ErrorCode(kPackagePathNotFound);
    } else {
        if (commandLine.variantListFile.empty())
            throw ErrorCode(kNoPackagePath);
        if (!platform.exists(commandLine.variantListFile))
            throw ErrorCode(kPackageListNotFound);
        o.variantPackages = readVariantList(commandLine.variantListFile, platform);
        refuseListedNonFiles(o.variantPackages);
    }
    o.connectionString = normalizeConnectionString(commandLine.connection);
    if (o.variantPackages.empty())
        throw ErrorCode(kNoPackagesFound);
    readPhoneList(commandLine, platform);
    if (!o.productApiPath.empty() && !platform.exists(o.productApiPath))
        throw ErrorCode(kProductApiPathNotFound);
    if (!o.logDirectory.empty() && !platform.exists(o.logDirectory))
        throw ErrorCode(kLogPathNotFound);
    if (!o.sprDirectory.empty() && !platform.exists(o.sprDirectory))
        throw ErrorCode(kOutputPathNotFound);
}

void validateReportsPage(CommandLine& commandLine, const PathPlatform& platform) {
    const RunOptions& o = commandLine.options;
    if (commandLine.pathTooLong)
        throw ErrorCode(kPathTooLong);
    refuseNonFiles(commandLine, platform);
    if (o.runPagePath.empty())
        throw ErrorCode(kRunReportUnusable,
                        "-reports writes a page of the reports: name its file with -ph.");
    auto pattern = normalizePath(commandLine.reportsPattern, true, o.currentDirectory, platform);
    if (!pattern)
        throw ErrorCode(kPathTooLong);
    commandLine.reportFiles = collectVariantFiles(*pattern, platform);
    if (commandLine.reportFiles.empty())
        throw ErrorCode(kNoRunReports);
    for (const std::string& file : commandLine.reportFiles)
        refusePageOver(o.runPagePath, file, "a run report that -reports reads");
}

} // namespace quarn
