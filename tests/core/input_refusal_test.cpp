// What the option reader refuses or warns about before a run: paths that name
// a device or a folder where a file is expected, -vf entries that are no file
// names, paths that the run would build too long, and arguments that the
// rules take without a word.

#include "core/DeviceName.h"
#include "core/ErrorCode.h"
#include "core/Options.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace quarn {
namespace {

// The final backslash lets the tests append a file name directly to get the full path under which
// the fake file system knows it.
const std::string kCwd = "C:\\work\\";

// The program path takes index 0, as on a real command line, so the options start at index 1.
Arguments argsOf(std::vector<std::string> rest) {
    Arguments args{"C:\\tools\\quarn.exe"};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

TEST(DeviceNames, PathsThatReachADevice) {
    const char* devices[] = {
        "COM1",
        "com9.jsonl",
        "C:\\work\\COM1",
        "folder\\Com1.x.y",
        "NUL",
        "C:\\work\\nul.txt",
        "NUL .spr",
        "aux:",
        "CON",
        "prn.log",
        "LPT1",
        "lpt9.txt",
        "CONIN$",
        "conout$.txt",
        "C:\\CON\\list.txt",
        "C:/logs/COM3/",
        "\\\\.\\COM1",
        "\\\\.\\pipe\\x",
        "//./pipe/x",
        "\\\\?\\C:\\a.vpl",
        "\\??\\C:\\a.vpl",
    };
    for (const char* path : devices)
        EXPECT_TRUE(pathNamesDevice(path)) << path;
    // These come close without being devices: COM10 has a digit too many, LPT and COM have none,
    // "console" and "NULL" only begin like a device, and "xCOM1" only ends like one. A server
    // share starts with two backslashes, but no dot or question mark follows them.
    const char* files[] = {
        "C:\\work\\COM10",
        "COMPUTER.vpl",
        "console.log",
        "C:\\work\\NULL",
        "LPT",
        "C:\\work\\a.vpl",
        "\\\\server\\share\\a.vpl",
        "C:\\work\\COM\\a.vpl",
        "xCOM1",
        "C:\\work\\logs\\",
        "",
    };
    for (const char* path : files)
        EXPECT_FALSE(pathNamesDevice(path)) << path;
}

// The ErrorCode and message of validation on a file system of `files`, with
// -v a.vpl unless the case gives -v or -vf itself; code 0 when it passes.
struct Outcome {
    // Stays 0 when validation throws nothing, so 0 in a case means accepted.
    int code = 0;
    std::string message;
};
// Only validate runs inside the try block. An ErrorCode thrown while the command line is read
// would end the test as a failure instead of passing for a refusal by validation.
Outcome validationOf(const std::vector<std::string>& rest,
                     const std::map<std::string, std::string>& files) {
    const PathPlatform platform = test::fakePaths(files);
    CommandLine commandLine = readCommandLine(argsOf(rest), kCwd, platform);
    try {
        validate(commandLine, platform);
        return {};
    } catch (const ErrorCode& e) {
        return {e.value(), e.message()};
    }
}

TEST(InputRefusal, PathsThatAreNoFilesAreRefusedNamingTheirOption) {
    // The contents matter only for the three lists, whose entries are checked too. Each of them
    // holds one bad entry: a device, a name with "?" and a name with "*".
    const std::map<std::string, std::string> files = {
        {kCwd + "a.vpl", ""},
        {kCwd + "pkgs\\b.vpl", ""},
        {kCwd + "devices.txt", "a.vpl\r\nCOM1\r\n"},
        {kCwd + "lost.txt", "a.vpl\r\nC:\\p\\?mega.vpl\r\n"},
        {kCwd + "starred.txt", "C:\\p\\*.vpl\n"},
    };
    const std::string device = "\nERROR: The value of ";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Code 45 stands for a device or a folder in a file's place, code 38 for a list entry that is
    // no file name. A device is quoted as it was typed ("logs\com1.jsonl"), a folder by its full
    // path ("pkgs" becomes "C:\work\pkgs").
    const Case cases[] = {
        {{"-v", "a.vpl", "-pr", "COM1"}, 45, device + "-pr names a device, not a file: COM1"},
        {{"-v", "a.vpl", "-pr", "logs\\com1.jsonl"},
         45,
         device + "-pr names a device, not a file: logs\\com1.jsonl"},
        {{"-vf", "CON"}, 45, device + "-vf names a device, not a file: CON"},
        {{"-v", "COM1"}, 45, device + "-v names a device, not a file: COM1"},
        {{"-v", "a.vpl", "-prdc", "lpt1.bin"},
         45,
         device + "-prdc names a device, not a file: lpt1.bin"},
        {{"-v", "a.vpl", "-check", "-prdc", "COM1"},
         45,
         device + "-prdc names a device, not a file: COM1"},
        {{"-v", "a.vpl", "-psiml", "NUL"}, 45, device + "-psiml names a device, not a file: NUL"},
        {{"-v", "a.vpl", "-pa", "C:\\api\\AUX.dll"},
         45,
         device + "-pa names a device, not a file: C:\\api\\AUX.dll"},
        {{"-v", "a.vpl", "-pl", "CONOUT$"}, 45, device + "-pl names a device, not a file: CONOUT$"},
        {{"-v", "a.vpl", "-po", "out\\prn"},
         45,
         device + "-po names a device, not a file: out\\prn"},
        {{"-v", "a.vpl", "-padl", "Com2"}, 45, device + "-padl names a device, not a file: Com2"},
        {{"-v", "a.vpl", "-pr", "\\\\.\\pipe\\report"},
         45,
         device + "-pr names a device, not a file: \\\\.\\pipe\\report"},
        {{"-vf", "pkgs"}, 45, device + "-vf names a folder, not a file: C:\\work\\pkgs"},
        {{"-v", "a.vpl", "-pr", "pkgs"},
         45,
         device + "-pr names a folder, not a file: C:\\work\\pkgs"},
        {{"-v", "a.vpl", "-prdc", "pkgs\\"},
         45,
         device + "-prdc names a folder, not a file: C:\\work\\pkgs\\"},
        {{"-vf", "devices.txt"},
         45,
         "\nERROR: The file containing VPL paths names a device, not a file: COM1"},
        {{"-vf", "lost.txt"}, 38, "C:\\p\\?mega.vpl"},
        {{"-vf", "starred.txt"}, 38, "C:\\p\\*.vpl"},
        // A -vf given with -v is not even looked at; folders where folders
        // belong, and files that are files, pass.
        {{"-v", "a.vpl", "-vf", "COM1"}, 0, ""},
        {{"-v", "a.vpl", "-pl", "pkgs", "-po", "pkgs", "-pr", "a.jsonl", "-prdc", "a.vpl"}, 0, ""},
    };
    for (const Case& c : cases) {
        const Outcome outcome = validationOf(c.args, files);
        EXPECT_EQ(outcome.code, c.code) << c.args.back();
        // A search for part of the text is enough here, since some cases give only the path. An
        // empty expected text is found in any message, so for the accepted cases the code alone
        // decides.
        EXPECT_NE(outcome.message.find(c.message), std::string::npos)
            << c.args.back() << ": " << outcome.message;
    }
}

TEST(InputRefusal, TooLongPathThatTheRunBuildsIsNamed) {
    // The folder has 3 + 244 + 1 = 248 characters and fits by itself. With the 12 characters of
    // "quarn_00.log" the path comes to 260, which is refused already.
    const std::string logs = "C:\\" + std::string(244, 'l') + "\\";
    ASSERT_EQ(logs.size(), 248u);
    const Outcome outcome = validationOf({"-v", "a.vpl", "-pl", logs}, {{kCwd + "a.vpl", ""}});
    EXPECT_EQ(outcome.code, 37);
    EXPECT_EQ(outcome.message, "\nERROR: The path of the log file that the run would build is "
                               "longer than 260 characters: " +
                                   logs + "quarn_00.log");
}

TEST(CommandLineWarnings, NameWhatTheRulesTakeWithoutAWord) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
    };
    // Begins with the quotation mark that closes the argument's name, so each case adds only the
    // opening part.
    const std::string ignored = "\" is no option of quarn, nor the value of one: it is ignored.";
    // Warnings come in the order of the arguments. An argument is named as unknown when it starts
    // with "-", "/" or an en dash; "extra" and a word that starts with another byte above 0x7F are
    // passed over. A repeated known option gives no warning. For numbers, a leading space and a
    // sign are fine, but anything after the digits is reported together with the value really
    // used: "1e3" is read as 1.
    const Case cases[] = {
        {{"-v", "a.vpl", "-SF", "-pwrt", "500", "-cs", "10300,rw,1", "-check"}, {}},
        // An option copied with an en dash (in the code page or in UTF-8),
        // unknown options; stray values are not named.
        {{"-v", "a.vpl", "\x96sf", "extra", "\xE2\x80\x93SS", "-xyz", "/sf"},
         {"WARNING: \"\x96sf" + ignored, "WARNING: \"\xE2\x80\x93SS" + ignored,
          "WARNING: \"-xyz" + ignored, "WARNING: \"/sf" + ignored}},
        {{"-pl", "C:\\a", "-pl", "C:\\b", "\xE9mile"}, {}},
        // A PIN stays hidden, even where it is no value.
        {{"-pin", "1234", "-pin", "-5678"}, {"WARNING: \"****" + ignored}},
        {{"-pwrt", "5s"},
         {"WARNING: The value of -pwrt, \"5s\", is not a whole number: it is read "
          "as 5."}},
        {{"-r", "x", "-onto", "1e3"},
         {"WARNING: The value of -r, \"x\", is not a whole number: it is read as 0.",
          "WARNING: The value of -onto, \"1e3\", is not a whole number: it is read as 1."}},
        {{"-onto", "-500", "-r", " +3"}, {}},
        {{"-v", "a.vpl", "-PL"},
         {"WARNING: -pl is the last argument, without its value: it is ignored."}},
        {{"-v", "a.vpl", "-cs"},
         {"WARNING: -cs is the last argument, without its value: it is ignored."}},
        // The last argument as the value of the option before it.
        {{"-v", "a.vpl", "-pin", "-pl"}, {}},
        // -pr without its path is refused, not warned about.
        {{"-v", "a.vpl", "-pr"}, {}},
    };
    // The whole lists are compared, so an additional warning fails a case just as a missing one
    // does.
    for (const Case& c : cases)
        EXPECT_EQ(commandLineWarnings(argsOf(c.args)), c.warnings) << c.args.back();
    // The reader hands them on for the log.
    EXPECT_EQ(readCommandLine(argsOf({"-pwrt", "5s"}), kCwd, test::fakePaths())
                  .options.commandLineWarnings.size(),
              1u);
}

TEST(CommandLineWarnings, RunReportWithoutItsPathIsRefused) {
    struct Case {
        std::vector<std::string> args;
        bool refused;
    };
    // What counts is the first -pr that has an argument after it. A later bare -pr does no harm
    // once "r.jsonl" was taken, an empty path is as bad as none, and a -pr that serves as the
    // value of -pin is no option at all.
    const Case cases[] = {
        {{"-v", "a.vpl", "-pr"}, true},
        {{"-pr", "", "-v", "a.vpl"}, true},
        {{"-v", "a.vpl", "-PR"}, true},
        {{"-v", "a.vpl", "-pr", "r.jsonl"}, false},
        {{"-pr", "r.jsonl", "-v", "a.vpl", "-pr"}, false},
        {{"-v", "a.vpl", "-pin", "-pr"}, false},
        {{"-v", "a.vpl"}, false},
    };
    for (const Case& c : cases) {
        // Keeps 0 unless the call throws, which is what the accepted cases expect.
        int code = 0;
        std::string message;
        try {
            refuseRunReportWithoutPath(argsOf(c.args));
        } catch (const ErrorCode& e) {
            code = e.value();
            message = e.message();
        }
        EXPECT_EQ(code, c.refused ? 41 : 0) << c.args.back();
        // An accepted case has no message to compare.
        if (c.refused) {
            EXPECT_EQ(message, "\nERROR: -pr is given without the path of the run report file.");
        }
    }
}

} // namespace
} // namespace quarn
