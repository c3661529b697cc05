// The SIM lock step as a user meets it, through the simulated phone: the QM7
// write with the R&D certificate installed and erased around it, the KALO
// write of the generated data file in Local mode (plain and enciphered), and
// the failures with their lines, their codes and what the phone was told.

#include "SimLockRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

// The log puts this prefix before the variant's lines. variantLines() is given it and yields the
// text after it, so the expected lines below leave it out. The clipping test puts it back in front
// to rebuild a whole log line.
const std::string kQm7Label = "QM7_Sample (1/1) : ";
const std::string kKaloLabel = "KALO_Sample (1/1) : ";
// The general error line. It is compared as a whole line, so it does not match the KALO failures
// that give their cause in brackets, such as "Failed to write SIM lock (Inner cause: NOT
// ALLOWED)."
const std::string kFailed = "Failed to write SIM lock.";
// What a failed step says it left in the phone.
const std::string kCertificateLeft =
    "WARNING: The R&D certificate written for the SIM lock was left in the phone.";
// Expected when a KALO step fails after its switch to Local mode. A failure before the switch,
// such as an unknown product state, must not show it.
const std::string kLocalModeLeft = "WARNING: The phone was left in Local mode.";

// The operations that show what the step did to the phone, in journal
// order; a failed call ends in "!". The loop's own end of the variant (mode
// restore and online wait) follows them on success.
const std::vector<std::string> kPhoneOperations = {
    "ICommands.Execute",      "IModeControl.EnterFlashMode", "IModeControl.Restart",
    "ICertificates.Write",    "ICertificates.Erase",         "ISecurity.WriteSimLock",
    "IProductMode.SetMode",   "IProductMode.WaitForOnline",  "IMessageChannel.Send",
    "IProductMode.QueryMode",
};

// Adds to the shared fixture a short form of the journal, which the tests compare as a whole
// sequence. An operation too many, one missing or two swapped fails the test, not just a wrong end
// result.
class SimLockStep : public SimLockRun {
  protected:
    // The phone operations of the journal (see kPhoneOperations).
    std::vector<std::string> phoneOperations() const {
        // Keeps journal order and repeated calls, because entering flash mode twice or setting the
        // mode three times is part of what the tests check.
        std::vector<std::string> result;
        for (const auto& line : journal_) {
            // The text up to the first bracket is the operation: ICertificates.Erase("R&D", 2)
            // gives ICertificates.Erase. A line without a bracket is taken whole.
            const std::string name = line.substr(0, line.find('('));
            // Calls outside the list are dropped even when they fail, so a failed
            // ISecurity.RdCertificationStatus leaves an empty result. For a listed call, an error
            // code after the closing bracket adds the mark: ISecurity.WriteSimLock("...") ->
            // 0x80004005 becomes ISecurity.WriteSimLock!.
            if (std::find(kPhoneOperations.begin(), kPhoneOperations.end(), name) !=
                kPhoneOperations.end())
                result.push_back(name + (line.find(") -> 0x") != std::string::npos ? "!" : ""));
        }
        return result;
    }
};

// The complete text of the variant, not its tail: between the certification answer and the write
// there must be no line about flash mode, a certificate or a restart.
const std::vector<std::string> kQm7CertifiedLines = {
    "QM7 SIM lock",      "Checking R&D certification.", "Product is R&D certified.",
    "Writing SIM lock.", "SIM lock written.",           "done.",
};

// Runs without -prdc, which shows that a certified phone needs no certificate file. The same
// options on an uncertified phone end with code 18, the first case of the QM7 failure table.
TEST_F(SimLockStep, CertifiedQm7PhoneGetsItsSimLockWithoutCertificateWork) {
    RunResult result = runQm7({}, "certified = 1\n");
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(variantLines(kQm7Label), kQm7CertifiedLines) << result.output;
    // The package's SIM lock file, then only the loop's end of the variant.
    EXPECT_EQ(journalLines("ISecurity.WriteSimLock("),
              std::vector<std::string>{"ISecurity.WriteSimLock(\"" + dir_.file("QM7_simlock.bin") +
                                       "\")"});
    // The trace command is missing here too: it belongs to the certificate work and is not sent
    // for each SIM lock write.
    EXPECT_EQ(phoneOperations(),
              (std::vector<std::string>{"ISecurity.WriteSimLock", "IProductMode.SetMode",
                                        "IProductMode.WaitForOnline"}));
}

// The full path for an uncertified phone. The certificate is written and erased in flash mode, but
// the SIM lock is written between the two visits, after a restart and a wait for the phone to come
// online.
TEST_F(SimLockStep, UncertifiedQm7PhoneGetsTheCertificateAroundTheWrite) {
    RunResult result = runQm7(certificate());
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    // Two rounds of flash mode, certificate call, restart and wait enclose the SIM lock write. The
    // last two entries are the loop's own end of the variant, so the wait appears twice near the
    // end with one SetMode between.
    EXPECT_EQ(phoneOperations(),
              (std::vector<std::string>{"ICommands.Execute", "IModeControl.EnterFlashMode",
                                        "ICertificates.Write", "IModeControl.Restart",
                                        "IProductMode.WaitForOnline", "ISecurity.WriteSimLock",
                                        "IModeControl.EnterFlashMode", "ICertificates.Erase",
                                        "IModeControl.Restart", "IProductMode.WaitForOnline",
                                        "IProductMode.SetMode", "IProductMode.WaitForOnline"}));
    // Flash mode is entered twice, yet the trace command is expected once, before the first entry.
    EXPECT_EQ(journalLines("ICommands.Execute("),
              std::vector<std::string>{"ICommands.Execute(\"QM7 TRACE_ON\")"});
    // The size is taken from the sample file, so the sample can be exchanged without changing this
    // test.
    const std::string certificateBytes = readFile(dir_.file("rd_certificate.bin"));
    // Must stop the test when the count is wrong, because the next checks use element 0. They
    // compare the start and end of the line and leave the digest between them open.
    ASSERT_EQ(journalLines("ICertificates.Write(").size(), 1u);
    EXPECT_TRUE(journalLines("ICertificates.Write(")[0].starts_with(
        "ICertificates.Write(\"R&D\", " + std::to_string(certificateBytes.size()) + " bytes "));
    EXPECT_TRUE(journalLines("ICertificates.Write(")[0].ends_with(", 2)"));
    // The erase must name the same certificate type and the same last argument as the write, or it
    // would not be aimed at what was written.
    EXPECT_EQ(journalLines("ICertificates.Erase("),
              std::vector<std::string>{"ICertificates.Erase(\"R&D\", 2)"});
    // A planned erase reports its progress like the write does. The clean-up after a missing SIM
    // lock file, in the failure table, erases without these status lines.
    EXPECT_EQ(variantLines(kQm7Label),
              (std::vector<std::string>{
                  "QM7 SIM lock", "Checking R&D certification.", "Product is not R&D certified.",
                  "Switching to flash mode.", "Writing R&D Certificate (rd_certificate.bin).",
                  "R&D Certificate written.", "Re-starting phone.", "Writing SIM lock.",
                  "SIM lock written.", "Switching to flash mode.", "Erasing R&D Certificate.",
                  "R&D Certificate erased.", "Re-starting phone.", "done."}))
        << result.output;
}

// Failures of the QM7 branch: the code that ends the run (-a), the phone
// operations up to there and the last lines of the variant.
TEST_F(SimLockStep, Qm7FailuresShowTheirLinesAndLeaveNoFlashMode) {
    // The common start of the cases that get as far as flash mode. The certificate file is looked
    // for only after this point, so even a missing file has these two operations behind it.
    const std::vector<std::string> certificateInFlashMode = {"ICommands.Execute",
                                                             "IModeControl.EnterFlashMode"};
    const std::string kCert = "rd_certificate.bin";
    // Takes both lists by value, so joining a tail to the common start leaves that start unchanged
    // for the next case.
    auto with = [](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // One failing run: what the simulated phone is told to refuse, the two files given, and the
    // three things compared afterwards.
    struct Case {
        const char* name;
        std::string profile;
        std::string certificateFile; // -prdc, in the folder; empty: none
        std::string simLockFile;     // -psiml, relative to the folder; empty: the package's
        // Either one of the program's own small codes or the error value of the failed phone call,
        // such as 0x80004005, hence the unsigned type.
        unsigned long exitCode;
        // Compared in full, unlike the lines: a clean-up call that is missing or added fails the
        // case.
        std::vector<std::string> operations;
        // Compared with the end of the variant's lines only. The earlier progress lines are pinned
        // by the success test.
        std::vector<std::string> lastLines;
    };
    // A refused phone call often ends the run with its own error value, but not in every case: a
    // failed certification query gives 2 and a failed wait for online gives 32. In the profile, a
    // number after the call's name picks which call fails, so WaitForOnline.1 is the first wait.
    const Case cases[] = {
        {"not certified, no certificate given",
         "",
         "",
         "",
         18,
         {},
         {"Product is not R&D certified.", "No R&D Certificate specified.", kFailed}},
        {"status cannot be read",
         "fail.ISecurity.RdCertificationStatus = 0x80004005 Gone\n",
         kCert,
         "",
         2,
         {},
         {"Checking R&D certification.", kFailed}},
        // The certificate written for nothing is erased again, without status lines.
        {"SIM lock file missing",
         "",
         kCert,
         "missing.bin",
         17,
         with(certificateInFlashMode,
              {"ICertificates.Write", "IModeControl.Restart", "IProductMode.WaitForOnline",
               "IModeControl.EnterFlashMode", "ICertificates.Erase", "IModeControl.Restart",
               "IProductMode.WaitForOnline"}),
         {"Re-starting phone.", "Unable to find SIM lock file.", kFailed}},
        // Its clean-up fails: the missing file stays the failure, the clean-up's
        // failure is logged on its own line, and what it left is said.
        {"SIM lock file missing, the erase refused",
         "fail.ICertificates.Erase = 0x80070015 Refused\n",
         kCert,
         "missing.bin",
         17,
         with(certificateInFlashMode,
              {"ICertificates.Write", "IModeControl.Restart", "IProductMode.WaitForOnline",
               "IModeControl.EnterFlashMode", "ICertificates.Erase!"}),
         {"Unable to find SIM lock file.", "Failed to erase R&D certificate.",
          "Erasing the R&D certificate after the failure failed: Refused (0x80070015)", kFailed,
          "WARNING: The phone was left in flash mode.", kCertificateLeft}},
        // Not in flash mode any more: no restart; the certificate stays.
        {"SIM lock write refused",
         "fail.ISecurity.WriteSimLock = 0x80004005 Refused\n",
         kCert,
         "",
         0x80004005,
         with(certificateInFlashMode, {"ICertificates.Write", "IModeControl.Restart",
                                       "IProductMode.WaitForOnline", "ISecurity.WriteSimLock!"}),
         {"Writing SIM lock.", kFailed, kCertificateLeft}},
        // In flash mode: the guard restarts the phone and waits for it.
        {"certificate write refused",
         "fail.ICertificates.Write = 0x80004005 Refused\n",
         kCert,
         "",
         0x80004005,
         with(certificateInFlashMode,
              {"ICertificates.Write!", "IModeControl.Restart", "IProductMode.WaitForOnline"}),
         {"Writing R&D Certificate (rd_certificate.bin).", "Failed to write R&D certificate.",
          kFailed}},
        {"no certificate target",
         "first_scheme = false\nsecond_scheme = false\n",
         kCert,
         "",
         16,
         with(certificateInFlashMode, {"IModeControl.Restart", "IProductMode.WaitForOnline"}),
         {"Writing R&D Certificate (rd_certificate.bin).", "Failed to write R&D certificate.",
          kFailed}},
        {"certificate file missing",
         "",
         "missing.cer",
         "",
         14,
         with(certificateInFlashMode, {"IModeControl.Restart", "IProductMode.WaitForOnline"}),
         {"Unable to find R&D certificate file.", "Failed to write R&D certificate.", kFailed}},
        // The erase runs in flash mode: the guard restarts the phone.
        {"certificate erase refused",
         "fail.ICertificates.Erase = 0x80004005 Refused\n",
         kCert,
         "",
         0x80004005,
         with(certificateInFlashMode,
              {"ICertificates.Write", "IModeControl.Restart", "IProductMode.WaitForOnline",
               "ISecurity.WriteSimLock", "IModeControl.EnterFlashMode", "ICertificates.Erase!",
               "IModeControl.Restart", "IProductMode.WaitForOnline"}),
         {"Erasing R&D Certificate.", "Failed to erase R&D certificate.", kFailed,
          kCertificateLeft}},
        {"phone does not come online",
         "fail.IProductMode.WaitForOnline.1 = 0x80004005 Offline\n",
         kCert,
         "",
         32,
         with(certificateInFlashMode,
              {"ICertificates.Write", "IModeControl.Restart", "IProductMode.WaitForOnline!"}),
         {"Re-starting phone.",
          "Error in method WaitForOnline. Please refer to Product API log file for details.",
          kFailed, kCertificateLeft}},
        // A restart that fails in the guard replaces the first failure.
        {"restart fails after a failed write",
         "first_scheme = false\nsecond_scheme = false\n"
         "fail.IModeControl.Restart = 0x80070015 Not ready\n",
         kCert,
         "",
         0x80070015,
         with(certificateInFlashMode, {"IModeControl.Restart!"}),
         {"Writing R&D Certificate (rd_certificate.bin).", "Failed to write R&D certificate.",
          "WARNING: The phone was left in flash mode."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options;
        // An empty name means the option is left out altogether, which is what leads to "No R&D
        // Certificate specified."
        if (!c.certificateFile.empty())
            options = {"-prdc", dir_.file(c.certificateFile)};
        // Appended, not assigned, so that -prdc stays in place when a case gives both files.
        if (!c.simLockFile.empty())
            options.insert(options.end(), {"-psiml", dir_.file(c.simLockFile)});
        RunResult result = runQm7(options, c.profile);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_EQ(phoneOperations(), c.operations);
        const auto shown = variantLines(kQm7Label);
        // Guards the iterator arithmetic below: with fewer lines than expected, shown.end() minus
        // the size would point before the beginning. The output is printed to show what came
        // instead.
        ASSERT_GE(shown.size(), c.lastLines.size()) << result.output;
        EXPECT_EQ(std::vector<std::string>(shown.end() - c.lastLines.size(), shown.end()),
                  c.lastLines)
            << result.output;
    }
}

// An unreadable file ends with the same code 14 as a missing one, so the line "Unable to read R&D
// certificate file." is what tells the two apart.
TEST_F(SimLockStep, CertificateThatCannotBeReadFailsTheWrite) {
    // Held open without sharing, the file exists but cannot be read.
    HANDLE held = CreateFileA(dir_.file("rd_certificate.bin").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the exclusive handle the file could be read, and the run would test the normal write
    // instead.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunResult result = runQm7(certificate());
    // Held until the run has ended, and released before the checks, since a failing ASSERT leaves
    // the test body at once and would skip the release.
    CloseHandle(held);
    EXPECT_EQ(result.exitCode, 14u) << result.output;
    const auto shown = variantLines(kQm7Label);
    ASSERT_GE(shown.size(), 3u) << result.output;
    EXPECT_EQ(std::vector<std::string>(shown.end() - 3, shown.end()),
              (std::vector<std::string>{"Unable to read R&D certificate file.",
                                        "Failed to write R&D certificate.", kFailed}));
    // The file is read after the phone has entered flash mode, so the failure still costs a
    // restart and a wait. No certificate write may appear.
    EXPECT_EQ(phoneOperations(),
              (std::vector<std::string>{"ICommands.Execute", "IModeControl.EnterFlashMode",
                                        "IModeControl.Restart", "IProductMode.WaitForOnline"}));
}

// An empty file counts as a file that was read, not as a missing or unreadable one: the call to
// the phone must still take place, with zero bytes.
TEST_F(SimLockStep, EmptyCertificateFileIsSentAsAnEmptyArray) {
    writeFile(dir_.file("empty.cer"), "");
    // The result is dropped on purpose, as the outcome depends on the phone's answer and not on
    // what was sent.
    runQm7({"-prdc", dir_.file("empty.cer")});
    // The simulated phone refuses an empty certificate; what matters is what it got.
    const auto writes = journalLines("ICertificates.Write(");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].starts_with("ICertificates.Write(\"R&D\", 0 bytes ")) << writes[0];
}

TEST_F(SimLockStep, LongCertificateNameIsClippedOnTheConsoleOnly) {
    // Makes a name of 64 characters. With the label (19), the text before the name (25) and the
    // closing ")." the line has 110 characters, well past the console's limit.
    const std::string name = std::string(60, 'c') + ".bin";
    CopyFileA(dir_.file("rd_certificate.bin").c_str(), dir_.file(name).c_str(), FALSE);
    RunResult result = runQm7({"-prdc", dir_.file(name)});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::string line = kQm7Label + "Writing R&D Certificate (" + name + ").";
    // The log must hold the line whole, with the complete file name.
    EXPECT_NE(std::find(log_.begin(), log_.end(), line), log_.end());
    // Together with the next check this fixes the limit at exactly 78 characters: the first 78 are
    // shown and the first 79 are not. The cut falls inside the file name, after 34 of its 60
    // letters.
    EXPECT_NE(result.output.find(line.substr(0, 78)), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(line.substr(0, 79)), std::string::npos) << result.output;
}

// The mode is set three times, each time followed by a wait: to Local mode, back to the mode found
// by the query, and once more by the loop at the end of the variant. The sample data takes two
// messages.
const std::vector<std::string> kKaloSuccessOperations = {
    "IProductMode.QueryMode",     "IProductMode.SetMode", "IProductMode.WaitForOnline",
    "IMessageChannel.Send",       "IMessageChannel.Send", "IProductMode.SetMode",
    "IProductMode.WaitForOnline", "IProductMode.SetMode", "IProductMode.WaitForOnline"};

TEST_F(SimLockStep, KaloPhoneGetsThePlainDataFileInLocalMode) {
    RunResult result = runKalo();
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(phoneOperations(), kKaloSuccessOperations);
    // Mode 5 is Local mode. The first 1 is the step's own return to the previous mode and the
    // second is the loop's, so a step that forgot to return would show one 1 fewer.
    EXPECT_EQ(journalLines("IProductMode.SetMode("),
              (std::vector<std::string>{"IProductMode.SetMode(5)", "IProductMode.SetMode(1)",
                                        "IProductMode.SetMode(1)"}));
    EXPECT_EQ(variantLines(kKaloLabel),
              (std::vector<std::string>{
                  "KALO/KALO+ SIM lock",
                  "Looking for generated file containing KALO SIM lock data (KALO_simlock.rpl).",
                  "KALO_simlock.rpl found.", "Switching to Local mode.", "Writing SIM lock.",
                  "SIM lock written. Returning to previous state.", "State restored.", "done."}))
        << result.output;
}

// The plain file sets the standard: whatever messages it produces, the enciphered one must produce
// the same, so no message bytes are written down here.
TEST_F(SimLockStep, EncipheredDataFileSendsWhatThePlainOneSends) {
    const std::string data = testDataFolder() + "simlock\\";
    // Passed to both runs, so the plain file is also shown to work while a key is set.
    const std::map<std::string, std::string> key = {
        {"QUARN_SIMLOCK_KEY_FILE", data + "test-key.pkcs8.b64"}};
    const std::string warning = "WARNING: KALO/KALO+ SIM lock file should be a .rpl file.";

    RunResult plain = runKalo({"-psiml", data + "enciphered-plain.txt"}, "", key);
    ASSERT_EQ(plain.exitCode, 0u) << plain.output;
    // Copied before the second run, because journalLines() and variantLines() answer for the
    // latest run.
    const auto plainMessages = journalLines("IMessageChannel.Send(");
    const auto plainLines = variantLines(kKaloLabel);
    // Any other extension is used all the same, with a warning in the log.
    EXPECT_NE(std::find(plainLines.begin(), plainLines.end(), warning), plainLines.end());

    RunResult enciphered = runKalo({"-psiml", data + "enciphered-one-line.rpl"}, "", key);
    ASSERT_EQ(enciphered.exitCode, 0u) << enciphered.output;
    // Two empty lists would also be equal, so the comparison proves something only if messages
    // were sent.
    EXPECT_FALSE(plainMessages.empty());
    EXPECT_EQ(journalLines("IMessageChannel.Send("), plainMessages);
    const auto lines = variantLines(kKaloLabel);
    // The counterpart of the check above: a .rpl file must not bring the warning about the
    // extension.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), warning), lines.end());
}

// The data file of the package is found next to its SIM lock file, whatever
// the folder is called.
TEST_F(SimLockStep, KaloDataFileReplacesTheExtensionOfTheSimLockFile) {
    struct Case {
        std::string folder;       // package folder inside the test folder
        std::string simLockEntry; // the package's SimLock file name
        std::string dataFile;     // the data file present in the folder
        std::string looked;       // the name the step looks for
        unsigned long exitCode;
    };
    // In "RM1_v2.5" the SimLock name has no extension but the folder has a dot. Cutting the whole
    // path at its last dot would give "RM1_v2.rpl", so the extension must be sought in the file
    // name alone. "lock.RPL" is found as "lock.rpl" because Windows normally ignores case in file
    // names. In the last case another .rpl file lies in the folder and must not be taken.
    const Case cases[] = {
        {"plain", "lock.bin", "lock.rpl", "lock.rpl", 0},
        {"RM1_v2.5", "lock", "lock.rpl", "lock.rpl", 0},
        {"RM1_v2.6", "lock.bin", "lock.RPL", "lock.rpl", 0},
        {"missing", "lock.bin", "other.rpl", "lock.rpl", 17},
    };
    const std::string vpl = readFile(dir_.file("KALO_Sample.vpl"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + "\\" + c.simLockEntry);
        // The closing backslash is needed because file names are simply appended to this string
        // below.
        const std::string folder = dir_.file(c.folder) + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        copyFolder(samplesFolder(), folder);
        // The copied sample brings its own data file. It is removed so that the folder holds the
        // data under the case's name only.
        DeleteFileA((folder + "KALO_simlock.rpl").c_str());
        CopyFileA(dir_.file("KALO_simlock.rpl").c_str(), (folder + c.dataFile).c_str(), FALSE);
        std::string changed = vpl;
        const std::string entry = "<Name>KALO_simlock.bin</Name>";
        // Starts from the unchanged package text each time. If the sample no longer had this
        // entry, find() would give npos and replace() would throw std::out_of_range, so the test
        // cannot pass on an unchanged package.
        changed.replace(changed.find(entry), entry.size(), "<Name>" + c.simLockEntry + "</Name>");
        writeFile(folder + "KALO_Sample.vpl", changed);

        RunResult result = run(folder + "KALO_Sample.vpl", {});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        const auto shown = variantLines(kKaloLabel);
        // Expected in the failing case as well, since the name looked for is logged before the
        // search.
        const std::string looking =
            "Looking for generated file containing KALO SIM lock data (" + c.looked + ").";
        EXPECT_NE(std::find(shown.begin(), shown.end(), looking), shown.end()) << result.output;
        const std::vector<std::string> lastLines =
            c.exitCode == 0 ? std::vector<std::string>{"State restored.", "done."}
                            : std::vector<std::string>{
                                  "Unable to find file containing SIM lock data.", kFailed};
        ASSERT_GE(shown.size(), 2u) << result.output;
        EXPECT_EQ(std::vector<std::string>(shown.end() - 2, shown.end()), lastLines);
    }
}

TEST_F(SimLockStep, KaloFailuresShowTheirLines) {
    const std::string rpl = readFile(dir_.file("KALO_simlock.rpl"));
    // Cutting here drops the checksum line and whatever follows it. The lock data before it stays
    // as it was, so the run can fail on the checksum and not on damaged data.
    const std::size_t checksum = rpl.find("CHECKSUM=");
    writeFile(dir_.file("bad-checksum.rpl"), rpl.substr(0, checksum) + "CHECKSUM=1\r\n");
    struct Case {
        const char* name;
        std::string profile;
        std::vector<std::string> options;
        unsigned long exitCode;
        std::vector<std::string> operations;
        std::vector<std::string> lastLines;
    };
    // The first two cases fail before a message is sent. In the third the messages go out and the
    // phone answers with a refusal. None of the three returns to the previous mode, hence the
    // warning. The IMEI of the first case differs from the simulated phone's 356938035643809 in
    // its last digit. With an unknown mode the step stops at the query, so there is no change to
    // warn about.
    const Case cases[] = {
        // The phone is left in Local mode.
        {"IMEI mismatch",
         "imei = 356938035643800\n",
         {},
         29,
         {"IProductMode.QueryMode", "IProductMode.SetMode", "IProductMode.WaitForOnline"},
         {"Writing SIM lock.",
          "Failed to write SIM lock (Phone IMEI number does not match SIM lock data).",
          kLocalModeLeft}},
        {"checksum mismatch",
         "",
         {"-psiml", dir_.file("bad-checksum.rpl")},
         31,
         {"IProductMode.QueryMode", "IProductMode.SetMode", "IProductMode.WaitForOnline"},
         {"Writing SIM lock.", "Failed to write SIM lock (Cyclic redundancy check failed).",
          kLocalModeLeft}},
        {"phone refuses",
         "reply_status = 7\n",
         {},
         20,
         {"IProductMode.QueryMode", "IProductMode.SetMode", "IProductMode.WaitForOnline",
          "IMessageChannel.Send", "IMessageChannel.Send"},
         {"Writing SIM lock.", "Failed to write SIM lock (Inner cause: NOT ALLOWED).",
          kLocalModeLeft}},
        {"mode unknown",
         "mode = -1\n",
         {},
         34,
         {"IProductMode.QueryMode"},
         {"Product state is unknown.", kFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult result = runKalo(c.options, c.profile);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        // A SetMode after the failure would show up here as an extra entry, so this check and the
        // Local mode warning must agree.
        EXPECT_EQ(phoneOperations(), c.operations);
        const auto shown = variantLines(kKaloLabel);
        ASSERT_GE(shown.size(), c.lastLines.size()) << result.output;
        EXPECT_EQ(std::vector<std::string>(shown.end() - c.lastLines.size(), shown.end()),
                  c.lastLines)
            << result.output;
    }
}

// The generation is judged from the package's MCU file, before the phone is touched.
TEST_F(SimLockStep, UnknownGenerationIsRefused) {
    // The literal is in two parts because a hex escape takes in every hex digit that follows:
    // written as one, the E would be read as part of \x7F.
    writeFile(dir_.file("QM7_mcu.bin"), "\x7F"
                                        "ELF");
    // The certificate is supplied so that a missing one cannot be the reason for the refusal.
    RunResult result = runQm7(certificate());
    EXPECT_EQ(result.exitCode, 33u) << result.output;
    // All the lines of the variant: even the heading "QM7 SIM lock" must be absent, as no branch
    // was chosen.
    EXPECT_EQ(variantLines(kQm7Label),
              (std::vector<std::string>{"Product generation is unknown. Cannot write SIM lock.",
                                        kFailed}));
    EXPECT_EQ(phoneOperations(), std::vector<std::string>{});
}

TEST_F(SimLockStep, PackageWithoutSimLockEntryFailsTheVariant) {
    const std::string vpl = readFile(dir_.file("KALO_Sample.vpl"));
    std::string changed = vpl;
    const std::string subType = "<FileSubType>SimLock</FileSubType>";
    // Only the type is changed. The file's entry stays in the package, but the query for type
    // SimLock no longer finds it.
    changed.replace(changed.find(subType), subType.size(), "<FileSubType>Other</FileSubType>");
    writeFile(dir_.file("KALO_Sample.vpl"), changed);
    RunResult result = runKalo();
    // The prefix runs on into the error code, so a query that succeeded would not be counted.
    const auto query = journalLines("IXmlNode.GetText(\"/VariantPackingList/Variant/FileList/"
                                    "File[FileSubType='SimLock']/Name\") -> 0x");
    ASSERT_EQ(query.size(), 1u) << result.output;
    // Takes the code from the last "0x" in the line. With base 16, stoul accepts that prefix and
    // stops at the first character that is no hex digit. It has to be unsigned, as an error value
    // such as 0x80004005 does not fit a 32-bit long.
    const unsigned long code = std::stoul(query[0].substr(query[0].rfind("0x")), nullptr, 16);
    EXPECT_EQ(result.exitCode, code) << result.output;
    const auto shown = variantLines(kKaloLabel);
    // Exactly two lines: the error with its code in brackets, whose wording is left open, and the
    // general line. The KALO heading must not have been reached.
    ASSERT_EQ(shown.size(), 2u) << result.output;
    EXPECT_NE(shown[0].find(" (0x"), std::string::npos);
    EXPECT_EQ(shown[1], kFailed);
}

// Both sample packages in one call through a wildcard, with one set of options: the certificate is
// given for the whole run although the KALO branch makes no use of it.
TEST_F(SimLockStep, SamplesRunWithoutFailedVariant) {
    RunSetup setup;
    setup.arguments = {"-v",
                       dir_.file("*.vpl"),
                       "-pl",
                       dir_.path(),
                       "-po",
                       dir_.path(),
                       "-siml",
                       "-prdc",
                       dir_.file("rd_certificate.bin")};
    setup.workingDirectory = dir_.path();
    // The setup is built by hand here, so the journal file has to be named, or the journalLines()
    // checks below would have nothing to read.
    setup.environment = {{"PRODUCTAPI_SIM_JOURNAL", journalFile_}};
    RunResult result = runAndRead(setup);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_NE(result.output.find("Successful : 2    Failed : 0"), std::string::npos)
        << result.output;
    // One SIM lock write and at least one message show that the two variants took different
    // branches, which the count of successes alone would not tell.
    EXPECT_EQ(journalLines("ISecurity.WriteSimLock(").size(), 1u);
    EXPECT_FALSE(journalLines("IMessageChannel.Send(").empty());
}

} // namespace
} // namespace quarn::e2e
