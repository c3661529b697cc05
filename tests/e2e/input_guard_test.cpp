// Input that must never pick the wrong package or hang the line: names that
// the system's code page cannot carry or turns into look-alikes, paths that
// name devices or folders, numbers far too large, -vf lists saved as UTF-16
// or UTF-8, and what the rules take without a word but show as a warning.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

// Converts with the length given and no terminator, so the string is built from the byte count
// that the call returns. A text that needs more than 512 bytes makes the call fail with 0, and the
// result is then empty.
std::string ansi(const std::wstring& text) {
    char buffer[512];
    // The flags are 0, so best-fit mapping stays on: a character that the code page lacks may come
    // back as a look-alike or as the default character, without an error.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                      buffer, sizeof buffer, nullptr, nullptr);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The way back from ansi(). The size passed here counts wchar_t, not bytes, so it is 512 and not
// sizeof buffer, which would be 1024 and allow writing past the end.
std::wstring wideOf(const std::string& ansiText) {
    wchar_t buffer[512];
    const int n = MultiByteToWideChar(CP_ACP, 0, ansiText.c_str(),
                                      static_cast<int>(ansiText.size()), buffer, 512);
    // An empty input makes the call return 0, as a failure does. Both give an empty string, and
    // the uninitialised buffer is not read.
    return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// A name that no Western code page carries, and one that they do.
const std::wstring kForeign = L"\x043F\x0430\x043A\x0435\x0442"; // "paket" in Cyrillic
// The hex escape takes as many hex digits as follow it. The accented letter stands last, so the
// closing quote ends the escape.
const std::wstring kWestern = L"caf\x00E9";                      // "cafe" with an acute e

// Gives the tests a folder filled with the sample packages, a way to start quarn with both narrow
// and UTF-16 arguments, and snapshots of folder contents to show that a refused run left nothing
// behind.
class InputGuard : public QuarnFixture {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        // The package that a "?" pattern would match.
        CopyFileA(dir_.file("QM7_Sample.vpl").c_str(), dir_.file("abcde.vpl").c_str(), FALSE);
    }

    // Starts quarn and returns its result; the tests read the run's journal from journalText_
    // afterwards. They count on the wide arguments following the narrow ones: {"-v"} with
    // {package} gives -v its value.
    RunResult run(std::vector<std::string> arguments, std::vector<std::wstring> wide = {},
                  std::map<std::string, std::string> environment = {}) {
        RunSetup setup;
        setup.arguments = std::move(arguments);
        setup.wideArguments = std::move(wide);
        setup.environment = std::move(environment);
        // Set after the caller's environment is moved in. The other way round, the move would
        // replace the whole map and drop this entry, and the checks for an empty journal would
        // prove nothing.
        setup.environment["PRODUCTAPI_SIM_JOURNAL"] = journalFile_;
        // A refusal that fails would hang on a device: end it, and fail.
        setup.timeLimitMs = 120000;
        return runAndRead(setup);
    }

    // A copy of the QM7 sample package under a name given in UTF-16.
    std::wstring packageNamed(const std::wstring& stem) const {
        // The parts are joined without a separator, which counts on dir_.path() ending in one.
        const std::wstring path = wideOf(dir_.path()) + stem + L".vpl";
        CopyFileW(wideOf(dir_.file("QM7_Sample.vpl")).c_str(), path.c_str(), FALSE);
        return path;
    }

    // The names in a folder of the test's own, in UTF-16.
    std::set<std::wstring> namesIn(const std::wstring& folder) const {
        // A sorted set makes two snapshots comparable whatever order the file system lists the
        // names in. Only the names of this one folder count: neither file contents nor what lies
        // in its subfolders are compared.
        std::set<std::wstring> names;
        WIN32_FIND_DATAW entry;
        // The wide call keeps names apart that the ANSI call could turn into the same text, such
        // as one with a Greek omega and one with a Latin O.
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
        // There is no search handle to close here. A folder that cannot be listed gives an empty
        // set.
        if (search == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFileW has already filled the entry, so it is stored before the next one is
        // asked for. A plain while loop would lose the first name. The entries "." and ".." are
        // stored too, which does no harm as they stand in both snapshots.
        do
            names.insert(entry.cFileName);
        while (FindNextFileW(search, &entry));
        // Search handles are closed with FindClose, not with CloseHandle.
        FindClose(search);
        return names;
    }

    // A copy of the QM7 sample package at a path given in UTF-16.
    void packageAt(const std::wstring& path) const {
        // Takes the complete path, so the copy can go into a subfolder. That folder must exist
        // already, as CopyFileW creates none; a file already at the path is overwritten.
        CopyFileW(wideOf(dir_.file("QM7_Sample.vpl")).c_str(), path.c_str(), FALSE);
    }
};

// Refused before the run: the Product API is not even loaded (the simulated
// one writes no journal), the phone is not touched, and nothing is written.
void expectNothingDone(const RunResult& result, const std::string& journal,
                       const std::set<std::wstring>& before, const std::set<std::wstring>& after) {
    // Tells a refusal from a hang: a run that waited on a device would be ended by the time limit
    // set in run().
    EXPECT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(journal, "");
    // An empty journal already implies this. If the journal is not empty, this second check shows
    // whether the run got as far as opening a connection to the phone.
    EXPECT_FALSE(contains(journal, "IConnection.Open"));
    // The caller must take the first snapshot after writing its own input files, or those would
    // count as written by the run.
    EXPECT_EQ(after, before) << "files were written";
}

// Passes a Cyrillic value to one option after another and expects exit code 38 with a message that
// names that option. The rest of each command line is valid, so the refusal can be put down to the
// one value.
TEST_F(InputGuard, NameOutsideTheCodePageIsRefusedNamingItsOption) {
    // Where the code page has these letters the names are valid, and the refusals expected below
    // would not occur.
    if (inCodePage(kForeign))
        GTEST_SKIP() << "this machine's code page carries Cyrillic";
    const std::wstring foreignPackage = packageNamed(kForeign);
    const std::wstring foreignFolder = wideOf(dir_.path()) + kForeign;
    // The folder and the package really exist, so that -po, -pl, -v, -psiml and -prdc are not
    // given names that are merely missing.
    CreateDirectoryW(foreignFolder.c_str(), nullptr);
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    // The option is kept apart from the other arguments because it is used twice: as the last
    // narrow argument, right before the wide value, and in the expected message.
    struct Case {
        std::vector<std::string> arguments; // before the foreign value
        const char* option;
        std::wstring value;
    };
    const std::vector<Case> cases = {
        {{}, "-v", foreignPackage},
        {{}, "-vf", foreignFolder + L"\\list.txt"},
        {{"-v", qm7}, "-po", foreignFolder},
        {{"-v", qm7}, "-pl", foreignFolder},
        {{"-v", qm7, "-siml"}, "-psiml", foreignPackage},
        {{"-v", qm7, "-siml"}, "-prdc", foreignPackage},
    };
    // For the third case this builds -v, the QM7 path and -po, and run() adds the foreign folder
    // after them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(c.option);
        RunResult result = run(arguments, {c.value});
        EXPECT_EQ(result.exitCode, 38u) << result.output;
        EXPECT_TRUE(contains(result.output, std::string("\nERROR: The value of ") + c.option +
                                                " holds characters that the system code page "
                                                "cannot represent."))
            << result.output;
        // Nothing was loaded, least of all the package that "?????" matches.
        EXPECT_EQ(journalText_, "");
        // The folder holds no earlier log, so a run that had started would have taken the number
        // 00.
        EXPECT_FALSE(fileExists(dir_.file("quarn_00.log")));
    }
}

// The counterpart to the refusals: a letter outside ASCII that the code page does carry must pass
// through the command line, the file search and the output unchanged.
TEST_F(InputGuard, NameInTheCodePageKeepsWorking) {
    if (!inCodePage(kWestern))
        GTEST_SKIP() << "this machine's code page has no e with an acute accent";
    const std::wstring package = packageNamed(kWestern);
    RunResult result = run({"-sf", "-ss", "-sv", "-v"}, {package});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    // Quarn writes its output in the ANSI code page, so the expected name is converted before it
    // is searched for. The (1/1) shows that one package was found, not several.
    EXPECT_TRUE(contains(result.output, ansi(kWestern) + " (1/1) : done.")) << result.output;
    EXPECT_TRUE(contains(journalText_, "IVariantPackageLoader.Load(\"")) << journalText_;
    EXPECT_FALSE(contains(journalText_, "abcde.vpl")) << journalText_;
}

// The first number is 2 to the power of 32, which would wrap to 0 in 32 bits. The second does not
// fit in 32 bits either. The third, 86400000, does fit but lies above the bound of 3600000, so a
// check for overflow alone would let it pass.
TEST_F(InputGuard, NumbersAboveTheirBoundsAreRefusedBeforeTheRun) {
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"-pwrd", "-pwrt", "4294967296"},
         "\nERROR: The value of -pwrt is too large: at most 3600000 is accepted."},
        {{"-r", "99999999999"}, "\nERROR: The value of -r is too large: at most 100 is accepted."},
        {{"-onto", "86400000"},
         "\nERROR: The value of -onto is too large: at most 3600000 is accepted."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Completes the command line with a valid package, so that the number is all there is to
        // refuse.
        arguments.insert(arguments.end(), {"-v", qm7});
        RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 39u) << result.output;
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        EXPECT_EQ(journalText_, "");
    }
}

// Saves the same two paths in three encodings and expects the same outcome from each. Both
// packages are made to fail, so the list of failed variants shows exactly which paths quarn read.
TEST_F(InputGuard, VariantListsInUnicodeAreReadAsText) {
    const std::string kalo = dir_.file("KALO_Sample.vpl");
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    const std::wstring text = wideOf(kalo) + L"\r\n" + wideOf(qm7) + L"\r\n";
    // The byte-order marks come first, as they tell a reader which byte of each pair is the low
    // one.
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    for (wchar_t c : text) {
        // Appending a braced list keeps zero bytes, which a C string would end at. The letter K,
        // 0x004B, becomes 4B 00 here and 00 4B in the big-endian text.
        utf16le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        utf16be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    }
    // The UTF-8 text ends its last line with a bare line feed while its first line ends in CR LF,
    // so both line endings are covered.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-16 little-endian", utf16le},
        {"UTF-16 big-endian", utf16be},
        {"UTF-8", "\xEF\xBB\xBF" + kalo + "\r\n" + qm7 + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir_.file("list.txt"), c.bytes);
        // A settings item that fails, so that both packages are listed.
        writeFile(dir_.file("profile.txt"), "setting.Profiles = 3 0x80004005 Write error\n");
        // Built by hand instead of through run(), because this test also sets the working
        // directory.
        RunSetup setup;
        setup.arguments = {"-vf", dir_.file("list.txt"), "-sf", "-sv"};
        setup.workingDirectory = dir_.path();
        setup.environment["PRODUCTAPI_SIM_PROFILE"] = dir_.file("profile.txt");
        // Removes what the previous case left. A remaining quarn_00.log would move the next run on
        // to number 01, and its list of failed variants would no longer be the 00 file read below.
        DeleteFileA(dir_.file("quarn_ListOfFailedVariants_00.txt").c_str());
        for (const char* log : {"quarn_00.log", "quarn_01.log"})
            DeleteFileA(dir_.file(log).c_str());
        RunResult result = runQuarn(setup);
        // Packages that fail do not change the exit code: the run itself went through, so it is 0.
        ASSERT_EQ(result.exitCode, 0u) << result.output;
        const std::string failed = "Settings failed. See logfile for details.";
        EXPECT_TRUE(contains(result.output, "KALO_Sample (1/2) : " + failed)) << result.output;
        EXPECT_TRUE(contains(result.output, "QM7_Sample (2/2) : " + failed)) << result.output;
        // The comparison covers the whole file, so a leftover byte-order mark, a stray NUL or a
        // changed order of the two paths would show.
        EXPECT_EQ(readFile(dir_.file("quarn_ListOfFailedVariants_00.txt")),
                  kalo + "\r\n" + qm7 + "\r\n");
    }
}

TEST_F(InputGuard, VariantListThatIsNoTextIsRefused) {
    // UTF-16 saved without its byte-order mark: every other byte is NUL.
    std::string bytes;
    // Each character is followed by a zero byte, so Q becomes 51 00. That is UTF-16 little-endian
    // for ASCII text, but with no mark at the start to say so.
    for (char c : dir_.file("QM7_Sample.vpl") + "\r\n")
        bytes += {c, '\0'};
    writeFile(dir_.file("list.txt"), bytes);
    RunResult result = run({"-vf", dir_.file("list.txt")});
    EXPECT_EQ(result.exitCode, 40u) << result.output;
    EXPECT_TRUE(contains(result.output, "\nERROR: The file containing VPL paths is not a text "
                                        "file: it holds NUL characters. Save it as ANSI, UTF-8 "
                                        "or UTF-16 text."))
        << result.output;
    EXPECT_EQ(journalText_, "");
}

// Runs a table of bad inputs, each with its own exit code: 45 for a device or a folder, 38 for a
// path with a wildcard, 41 for a missing value and 37 for a path that is too long.
TEST_F(InputGuard, PathsThatAreNoFilesAndOtherBadInputsAreRefusedBeforeTheRun) {
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    CreateDirectoryA(dir_.file("sub").c_str(), nullptr);
    // The first line names a good package and the second a device. An empty journal then proves
    // that the whole list is checked before the first package is loaded.
    writeFile(dir_.file("devices.txt"), qm7 + "\r\nCOM1\r\n");
    // A "?" cannot be part of a Windows file name, so in a list it marks a lost character or a
    // pattern, not a file.
    writeFile(dir_.file("lost.txt"), qm7 + "\r\n" + dir_.file("?mega.vpl") + "\r\n");
    // The folder has 3 + 244 + 1 = 248 characters, and quarn_00.log adds 12, which makes 260.
    // MAX_PATH also counts the terminating NUL, so it is the built path that does not fit, not the
    // folder by itself.
    const std::string longLogs = "C:\\" + std::string(244, 'l') + "\\";
    // Despite its name this is the start of the folder messages too.
    const std::string device = "\nERROR: The value of ";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        unsigned long code;
        std::string message;
    };
    // Device names are tried in lower case, with an extension and behind a folder. The messages
    // repeat a device as it was typed, but the relative folder "sub" with its full path.
    const std::vector<Case> cases = {
        {"report to a serial port",
         {"-v", qm7, "-pr", "COM1"},
         {},
         45,
         device + "-pr names a device, not a file: COM1"},
        {"report to a serial port with an extension",
         {"-v", qm7, "-pr", "com1.jsonl"},
         {},
         45,
         device + "-pr names a device, not a file: com1.jsonl"},
        {"report to a serial port in a folder",
         {"-v", qm7, "-pr", "sub\\COM1"},
         {},
         45,
         device + "-pr names a device, not a file: sub\\COM1"},
        {"report to a pipe",
         {"-v", qm7, "-pr", "\\\\.\\pipe\\quarn"},
         {},
         45,
         device + "-pr names a device, not a file: \\\\.\\pipe\\quarn"},
        {"list read from a serial port", {"-vf", "COM1"}, {}, 45, device + "-vf names a device"},
        {"list read from the console", {"-vf", "CON"}, {}, 45, device + "-vf names a device"},
        {"certificate from a serial port",
         {"-v", qm7, "-siml", "-prdc", "COM1"},
         {},
         45,
         device + "-prdc names a device, not a file: COM1"},
        {"certificate from a serial port, checked",
         {"-v", qm7, "-siml", "-check", "-prdc", "COM1"},
         {},
         45,
         device + "-prdc names a device, not a file: COM1"},
        {"SIM lock file from NUL",
         {"-v", qm7, "-siml", "-psiml", "nul.bin"},
         {},
         45,
         device + "-psiml names a device, not a file: nul.bin"},
        {"Product API from CON", {"-v", qm7, "-pa", "CON"}, {}, 45, device + "-pa names a device"},
        {"log folder on a printer port",
         {"-v", qm7, "-pl", "LPT1"},
         {},
         45,
         device + "-pl names a device"},
        {"SPR folder AUX", {"-v", qm7, "-po", "aux"}, {}, 45, device + "-po names a device"},
        {"list that is a folder",
         {"-vf", dir_.file("sub")},
         {},
         45,
         device + "-vf names a folder, not a file: " + dir_.file("sub")},
        {"report that is a folder",
         {"-v", qm7, "-pr", "sub"},
         {},
         45,
         device + "-pr names a folder, not a file: " + dir_.file("sub")},
        {"certificate that is a folder",
         {"-v", qm7, "-siml", "-prdc", "sub"},
         {},
         45,
         device + "-prdc names a folder, not a file: " + dir_.file("sub")},
        {"list naming a serial port",
         {"-vf", dir_.file("devices.txt")},
         {},
         45,
         "\nERROR: The file containing VPL paths names a device, not a file: COM1"},
        {"list naming what the code page lost",
         {"-vf", dir_.file("lost.txt")},
         {},
         38,
         "\nERROR: The file containing VPL paths holds a path with \"?\" or \"*\""},
        {"key file on a serial port",
         {"-v", qm7},
         {{"QUARN_SIMLOCK_KEY_FILE", "COM1"}},
         45,
         "\nERROR: QUARN_SIMLOCK_KEY_FILE names a device, not a file: COM1"},
        {"report option without its path",
         {"-v", qm7, "-pr"},
         {},
         41,
         "\nERROR: -pr is given without the path of the run report file."},
        {"log path that the run would build too long",
         {"-v", qm7, "-pl", longLogs},
         {},
         37,
         "\nERROR: The path of the log file that the run would build is longer than 260 "
         "characters: " +
             longLogs + "quarn_00.log"},
    };
    const std::wstring folder = wideOf(dir_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, after the test's own files and folders were made.
        const auto before = namesIn(folder);
        const RunResult result = run(c.arguments, {}, c.environment);
        EXPECT_EQ(result.exitCode, c.code) << result.output;
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        expectNothingDone(result, journalText_, before, namesIn(folder));
    }
}

// Names that a best-fit mapping turns into another existing name (an omega
// into an O, an l with a stroke into an l) are never taken for it: in a -v
// search, as an option's value, or in a -vf list.
TEST_F(InputGuard, LookAlikeNamesAreNeverTakenForEachOther) {
    // No split is needed here: m is no hex digit, so the escape ends by itself after 03A9.
    const std::wstring omega = L"\x03A9mega"; // "Omega" with a Greek capital omega
    // The literal is split because a, b and c are hex digits, and the escape would otherwise
    // swallow them.
    const std::wstring lStroke = L"\x0142"
                                 L"abc"; // "labc" with a Polish l
    if (inCodePage(omega) || inCodePage(lStroke))
        GTEST_SKIP() << "this machine's code page carries the look-alike letters";
    const std::wstring folder = wideOf(dir_.path());
    CreateDirectoryW((folder + L"omega").c_str(), nullptr);
    CreateDirectoryW((folder + L"labc").c_str(), nullptr);
    // Omega.vpl is the file a best-fit mapping would pick by mistake. Xmega.vpl is a second,
    // harmless match for ?mega.vpl, so a search must refuse even when some of its matches are
    // good.
    for (const std::wstring& name : {omega, std::wstring(L"Omega"), std::wstring(L"Xmega")})
        packageAt(folder + L"omega\\" + name + L".vpl");
    for (const std::wstring& name : {lStroke, std::wstring(L"labc")})
        packageAt(folder + L"labc\\" + name + L".vpl");
    const std::string found = "\nERROR: The file " + dir_.path();
    const std::string notInCodePage = " holds characters that the system code page cannot "
                                      "represent.";
    // The bytes CE A9 are the UTF-8 form of U+03A9. The list therefore names the file correctly,
    // and it is the code page that cannot carry the name.
    std::string utf8List = "\xEF\xBB\xBF" + dir_.file("omega\\") + "\xCE\xA9mega.vpl\r\n";
    writeFile(dir_.file("utf8.txt"), utf8List);
    writeFile(dir_.file("ansi.txt"), dir_.file("omega\\?mega.vpl") + "\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::wstring> wide;
        std::string message;
    };
    // The file messages show "?" where the letter was and not its look-alike, so the reader is not
    // pointed to a different file. In the -psiml case the value of -v is the valid Omega.vpl, so
    // the refusal must come from -psiml.
    const std::vector<Case> cases = {
        {"every package of a folder",
         {"-v", dir_.file("omega\\*.vpl")},
         {},
         found + "omega\\?mega.vpl that -v names" + notInCodePage},
        {"a pattern that the look-alike matches",
         {"-v", dir_.file("omega\\?mega.vpl")},
         {},
         found + "omega\\?mega.vpl that -v names" + notInCodePage},
        {"a pattern of the other look-alike",
         {"-v", dir_.file("labc\\*abc.vpl")},
         {},
         found + "labc\\?abc.vpl that -v names" + notInCodePage},
        {"the look-alike as the value of -v",
         {"-v"},
         {folder + L"omega\\" + omega + L".vpl"},
         "\nERROR: The value of -v" + notInCodePage},
        {"the look-alike as the value of -psiml",
         {"-v", dir_.file("omega\\Omega.vpl"), "-siml", "-psiml"},
         {folder + L"omega\\" + omega + L".vpl"},
         "\nERROR: The value of -psiml" + notInCodePage},
        {"the look-alike in a UTF-8 list",
         {"-vf", dir_.file("utf8.txt")},
         {},
         "\nERROR: The file containing VPL paths" + notInCodePage},
        {"the look-alike lost in an ANSI list",
         {"-vf", dir_.file("ansi.txt")},
         {},
         "\nERROR: The file containing VPL paths holds a path with \"?\" or \"*\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = namesIn(folder);
        const RunResult result = run(c.arguments, c.wide);
        EXPECT_EQ(result.exitCode, 38u) << result.output;
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        expectNothingDone(result, journalText_, before, namesIn(folder));
    }

    // The names the code page carries are found as they are, and only they
    // are loaded (the copies lack the sample's other files, so they fail).
    const std::string load = "IVariantPackageLoader.Load(\"";
    // The pattern l*.vpl fits labc.vpl but not the name with the Polish letter. Had that letter
    // been mapped to a plain l, there would be two matches and the status would not read (1/1).
    RunResult result = run({"-sf", "-ss", "-sv", "-v", dir_.file("labc\\l*.vpl")});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "labc (1/1) : ")) << result.output;
    EXPECT_EQ(countLinesStarting(lines(journalText_), load), 1u) << journalText_;
    // The closing quote belongs to the searched text, so the loaded path must end right after the
    // extension.
    EXPECT_TRUE(contains(journalText_, load + dir_.file("labc\\labc.vpl\""))) << journalText_;
    result = run({"-sf", "-ss", "-sv", "-v", dir_.file("omega\\Omega.vpl")});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Omega (1/1) : ")) << result.output;
    EXPECT_EQ(countLinesStarting(lines(journalText_), load), 1u) << journalText_;
    EXPECT_TRUE(contains(journalText_, load + dir_.file("omega\\Omega.vpl\""))) << journalText_;
}

// What the rules take without a word keeps its meaning, but is shown and
// logged before the run; a run without it shows no warning.
TEST_F(InputGuard, SilentMistakesAreShownAndLoggedBeforeTheRun) {
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    // Quarn receives the dash in UTF-16 but prints it in the code page, so the expected text is
    // converted in the same way.
    const std::string enDashSf = ansi(L"\x2013sf");
    const std::string warnings[] = {
        "WARNING: \"" + enDashSf + "\" is no option of quarn, nor the value of one: it is ignored.",
        "WARNING: The value of -pwrt, \"5s\", is not a whole number: it is read as 5.",
        "WARNING: -onto is the last argument, without its value: it is ignored.",
    };
    // The wide arguments come last, which makes -onto the final argument and leaves it without a
    // value. The en dash option stands between the package path and -onto, where it is no option's
    // value.
    RunResult result =
        run({"-ss", "-sv", "-pwrd", "-pwrt", "5s", "-v", qm7}, {L"\x2013sf", L"-onto"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    // The phone was still flashed: the en dash option is no -sf.
    EXPECT_TRUE(contains(journalText_, "IFlasher.Flash")) << journalText_;
    const std::size_t firstStatus = result.output.find("QM7_Sample (1/1)");
    // Must stop the test here: npos is the largest value, so with no status line the order checks
    // below would pass for a warning printed anywhere.
    ASSERT_NE(firstStatus, std::string::npos) << result.output;
    const std::vector<std::string> logged = logTexts(readFile(dir_.file("quarn_00.log")));
    for (const std::string& warning : warnings) {
        // A missing warning gives npos, which is not below firstStatus, so the next check fails
        // for absence as well as for a wrong order. The line end in the searched text makes sure
        // that nothing follows the warning on its line.
        const std::size_t shown = result.output.find(warning + "\r\n");
        EXPECT_LT(shown, firstStatus) << warning << "\n" << result.output;
        const std::size_t line = findLineStarting(logged, warning);
        ASSERT_LT(line, logged.size()) << warning;
        EXPECT_LT(line, findLineStarting(logged, "QM7_Sample (1/1)")) << warning;
    }

    // The same package with correctly typed options, to show that the warnings come from the
    // mistakes and not from an ordinary run.
    result = run({"-sf", "-ss", "-sv", "-v", qm7});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_FALSE(contains(result.output, "WARNING")) << result.output;
}

} // namespace
} // namespace quarn::e2e
