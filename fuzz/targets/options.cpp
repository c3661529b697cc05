// The option reader and its validation over an argument vector (the input's
// NUL-separated parts), on a file system that holds a package and -vf lists.

#include "core/DeviceName.h"
#include "core/ErrorCode.h"
#include "core/Options.h"
#include "core_test_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    // Static, so the paths are set up once and reused for each input the fuzzer passes to this
    // process.
    static const PathPlatform platform =
        test::fakePaths({{"C:\\work\\a.vpl", ""},
                         {"C:\\work\\list.txt", "a.vpl\r\n"},
                         {"C:\\work\\devices.txt", "a.vpl\r\nCOM1\r\n"},
                         {"C:\\work\\lost.txt", "?mega.vpl\r\n"}});
    Arguments args{"C:\\tools\\quarn.exe"};
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The bound is inclusive, so an empty input still gives one empty argument, and a trailing NUL
    // gives an empty last one: "a\0b\0" (size 4) yields "a", "b" and "", then start becomes 5 and
    // the loop ends.
    for (std::size_t start = 0; start <= input.size();) {
        // Without a further NUL, find returns npos; the minimum turns that into the end of the
        // input.
        const std::size_t end = std::min(input.find('\0', start), input.size());
        args.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    CommandLine commandLine = readCommandLine(args, "C:\\work\\", platform);
    const RunOptions& o = commandLine.options;
    // Checked before validate, so these ranges must hold even for a command line that is refused
    // below.
    if (o.flashRetryCount < 1 || o.powerDownTimeMs <= 0)
        std::abort();
    for (const std::string& warning : o.commandLineWarnings)
        if (!warning.starts_with("WARNING: "))
            std::abort();
    // An ErrorCode is an accepted refusal; an exception of another type escapes and counts as a
    // crash.
    try {
        refuseRunReportWithoutPath(args);
        validate(commandLine, platform);
        if (o.variantPackages.empty() || !o.connectionString.starts_with("BUS_NAME:"))
            std::abort();
        // What passed names no device, and no package is a pattern.
        for (const std::string& path : {o.runReportPath, o.logDirectory, o.sprDirectory,
                                        o.rdCertificatePath, o.simLockFilePath, o.productApiPath})
            if (pathNamesDevice(path))
                std::abort();
        for (const std::string& package : o.variantPackages)
            if (pathNamesDevice(package) || package.find_first_of("?*") != std::string::npos)
                std::abort();
    } catch (const ErrorCode&) {
    }
    // Runs for refused arguments too; the text is dropped, as only a crash matters here.
    commandLineText(args);
    return 0;
}
