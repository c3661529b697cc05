// The lines of the run report, built from plain records without a run.

#include "core/RunReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quarn {
namespace {

using Json = nlohmann::json;

// ANSI (Latin-1 here) to UTF-8: the byte 0xE9 becomes "é".
std::string latin1ToUtf8(const std::string& text) {
    std::string out;
    // The loop variable is unsigned because plain char may be signed: 0xE9 would then be negative,
    // pass the test below 0x80 and be copied unconverted.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes are enough for 0x80 to 0xFF. For 0xE9 the top two bits are 3, giving 0xC0
            // | 3 = 0xC3, and the low six bits are 0x29, giving 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The whole-record comparisons for variant and run_end repeat this id literally in their expected
// JSON, so a change here has to be made there as well.
const char* const kRunId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// The station and operator arrive in UTF-8 already ("CAFÉ-1", "José").
const RunIdentity kRun{kRunId, "CAF\xC3\x89-1", "Jos\xC3\xA9", false};
// Shared by most tests below. It is built from kRun when the program starts, and objects in one
// source file are initialised in the order they are defined, so it must stay below kRun.
const RunReportLines lines(latin1ToUtf8, kRun);

// A time on one fixed day, 9 March 2024. The offset is in minutes from UTC, so the default 120 is
// written as +02:00.
ReportTime at(int hour, int minute, int second, int millisecond, int offset = 120) {
    return {2024, 3, 9, hour, minute, second, millisecond, offset};
}

TEST(RunReport, IsoTimeWithMillisecondsAndOffset) {
    struct Case {
        ReportTime time;
        const char* text;
    };
    // Fields are padded with zeros: 7 ms becomes .007 and 50 ms becomes .050. The offset splits
    // into hours and minutes under one sign: -210 is -(3 * 60 + 30), hence -03:30, and 345 is 5 *
    // 60 + 45, hence +05:45.
    const Case cases[] = {
        {{2024, 3, 9, 7, 5, 3, 7, 120}, "2024-03-09T07:05:03.007+02:00"},
        {{2023, 12, 31, 23, 59, 59, 999, 0}, "2023-12-31T23:59:59.999+00:00"},
        {{2024, 1, 2, 0, 0, 0, 0, -210}, "2024-01-02T00:00:00.000-03:30"},
        {{2024, 6, 1, 12, 0, 0, 50, 345}, "2024-06-01T12:00:00.050+05:45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isoTime(c.time), c.text);
}

TEST(RunReport, RunStartHoldsTheConfigurationButNeverThePin) {
    RunStartRecord record;
    record.time = at(9, 0, 0, 1);
    record.programVersion = "1.0.0.8";
    record.logFilePath = "C:\\logs\\quarn_03.log";
    record.productApiPath = "C:\\api\\pa_root.dll";
    record.release = ReleaseInfo{"Product API", "2.1"};
    // A reference, not a copy: what is set through o, here and again for the second report further
    // down, lands in record.
    RunOptions& o = record.options;
    o.connectionString = "BUS_NAME:USB";
    o.shareConnection = true;
    o.sharingPort = 10300;
    o.sharingMode = 1;
    o.sharingMaxClients = 2;
    o.writeSimLock = true;
    o.rdCertificatePath = "C:\\certs\\rd.bin";
    o.skipMcuImage = true;
    o.flashRetryCount = 3;
    o.smartCardPin = "PIN-4711";
    o.currentDirectory = "C:\\work\\";
    o.skipSprGeneration = true;
    o.powerDownBetweenVariants = true;
    o.powerDownTimeMs = 500;
    o.onlineTimeoutMs = 1000;
    o.variantPackages = {"C:\\p\\a.vpl", "C:\\p\\b.vpl", "C:\\p\\caf\xE9.vpl"};

    const std::string text = lines.runStart(record);
    // One record is one line of the report, so the text must hold no raw line break.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Searches the raw text rather than one key, so the PIN is found wherever it might turn up.
    // What the report does say is smart_card_pin_given in the flashing step.
    EXPECT_EQ(text.find("PIN-4711"), std::string::npos) << text;
    const Json j = Json::parse(text);
    EXPECT_EQ(j["report"], 1);
    EXPECT_EQ(j["record"], "run_start");
    EXPECT_EQ(j["time"], "2024-03-09T09:00:00.001+02:00");
    EXPECT_EQ(j["run_id"], kRunId);
    EXPECT_EQ(j["mode"], "run");
    // Written as they came, not converted a second time.
    EXPECT_EQ(j["station"], "CAF\xC3\x89-1");
    // A second conversion would show here: the bytes C3 A9 would come out as C3 83 C2 A9.
    EXPECT_EQ(j["operator"], "Jos\xC3\xA9");
    // Absence is asked with contains because j is const, and operator[] on a const nlohmann object
    // requires the key to exist.
    EXPECT_FALSE(j.contains("report_file_replaced"));
    EXPECT_EQ(j["program_version"], "1.0.0.8");
    EXPECT_EQ(j["log_file"], "C:\\logs\\quarn_03.log");
    EXPECT_EQ(j["product_api"], Json::parse(R"({"path": "C:\\api\\pa_root.dll",
        "release": {"name": "Product API", "version": "2.1"}})"));
    EXPECT_EQ(j["connection"], "BUS_NAME:USB");
    EXPECT_EQ(j["connection_sharing"],
              Json::parse(R"({"port": 10300, "mode": "full_control", "max_clients": 2})"));
    // Not set above, so this is the default of the options; a false switch is still written out.
    EXPECT_EQ(j["abort_on_first_failure"], false);
    EXPECT_EQ(j["variant_count"], 3);

    // JSON arrays compare in order, so this fixes the sequence of the steps as well as their
    // content; the order of keys inside an object does not matter. Skipping the SPR generation
    // does not remove the spr step, it turns its "generation" to false, and output_folder is the
    // current directory from the options.
    const Json expectedSteps = Json::parse(R"([
        {"name": "load_package"},
        {"name": "read_mode"},
        {"name": "sim_lock", "rd_certificate_file": "C:\\certs\\rd.bin"},
        {"name": "flashing_and_settings", "flashing": true, "settings": true,
         "skip_mcu_image": true, "skip_memory_card_content": false, "skip_product_check": false,
         "retry_count": 3, "smart_card_pin_given": true},
        {"name": "spr", "generation": false, "output_folder": "C:\\work\\",
         "sw_version_in_name": false},
        {"name": "power_cycle_or_mode_restore", "power_down_between_variants": true,
         "power_down_time_ms": 500},
        {"name": "online_wait", "timeout_ms": 1000}])");
    EXPECT_EQ(j["steps"], expectedSteps);

    // Without sharing, SIM lock or release: those keys are left out.
    record.release.reset();
    o.shareConnection = false;
    o.writeSimLock = false;
    // The mode comes from the identity and not from the record, so a check run needs its own copy
    // of the identity and its own RunReportLines.
    RunIdentity check = kRun;
    check.checkOnly = true;
    record.reportFileReplaced = true;
    const Json plain = Json::parse(RunReportLines(latin1ToUtf8, check).runStart(record));
    EXPECT_EQ(plain["mode"], "check");
    EXPECT_EQ(plain["report_file_replaced"], true);
    EXPECT_FALSE(plain.contains("connection_sharing"));
    EXPECT_FALSE(plain["product_api"].contains("release"));
    for (const auto& step : plain["steps"])
        EXPECT_NE(step["name"], "sim_lock");
}

TEST(RunReport, VariantRecordOfASuccessAndOfAFailure) {
    VariantRecord done;
    done.time = at(9, 1, 2, 300);
    done.package = "C:\\p\\caf\xE9.vpl";
    done.position = 2;
    done.count = 3;
    done.succeeded = true;
    done.imei = "356938035643809";
    done.productType = "RM-1234";
    done.productId = "004401ABCDEF012";
    // The sample times agree with each other: the spr step starts at 09:01:01.000 and takes 1300
    // ms, ending at the record's time 09:01:02.300, which is 2295 ms after the first step's start
    // at 09:01:00.005.
    done.steps = {{"load_package", at(9, 1, 0, 5), 12, true}, {"spr", at(9, 1, 1, 0), 1300, true}};
    done.flashAttempts = 2;
    done.durationMs = 2295;
    done.sprFile = "C:\\out\\RM1234_004401ABCDEF012.spr";
    done.vplSha256 = std::string(64, 'a');
    done.configurationSha256 = std::string(64, 'b');
    done.flashFileCount = 4;
    // Larger than 32 bits can hold (4,294,967,295 at most), so a narrower type on the way to the
    // JSON would change the number.
    done.flashBytes = 5'000'000'000;

    const Json j = Json::parse(lines.variant(done));
    // Compares the whole object, so an extra key fails the test just as a missing one does. The é
    // stands in the source itself and matches only if the compiler keeps it as the UTF-8 bytes C3
    // A9.
    EXPECT_EQ(j, Json::parse(R"({"report": 1, "record": "variant",
        "time": "2024-03-09T09:01:02.300+02:00",
        "run_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "package": "C:\\p\\café.vpl",
        "position": 2, "count": 3, "result": "done", "imei": "356938035643809",
        "product_type": "RM-1234", "product_id": "004401ABCDEF012",
        "vpl_sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "configuration_sha256": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
        "flash_file_count": 4, "flash_bytes": 5000000000,
        "steps": [
          {"name": "load_package", "start": "2024-03-09T09:01:00.005+02:00",
           "duration_ms": 12, "result": "done"},
          {"name": "spr", "start": "2024-03-09T09:01:01.000+02:00",
           "duration_ms": 1300, "result": "done"}],
        "flash_attempts": 2, "duration_ms": 2295,
        "spr_file": "C:\\out\\RM1234_004401ABCDEF012.spr"})"));

    VariantRecord failed;
    failed.time = at(9, 2, 0, 0);
    failed.package = "b.vpl";
    failed.position = 1;
    failed.count = 1;
    // The record is given no name for the failed step; failed_step is derived from the step marked
    // false here.
    failed.steps = {{"load_package", at(9, 1, 59, 0), 5, false}};
    // The quotes and the line break must be escaped in the line and come back unchanged when it is
    // parsed.
    failed.failure = ReportFailure{0x80004005u, "Bad \"package\"\n(0x80004005)"};
    failed.identityError = "Not read: caf\xE9";
    const Json f = Json::parse(lines.variant(failed));
    EXPECT_EQ(f["result"], "failed");
    EXPECT_EQ(f["failed_step"], "load_package");
    EXPECT_EQ(f["identity_error"], "Not read: café");
    EXPECT_EQ(f["steps"][0]["result"], "failed");
    EXPECT_EQ(f["error_code"], "0x80004005");
    EXPECT_EQ(f["error_text"], "Bad \"package\"\n(0x80004005)");
    // A count of zero attempts is written, unlike the unset values below, whose keys are left out.
    EXPECT_EQ(f["flash_attempts"], 0);
    // Values the record was not given leave no key at all, rather than an empty string or a zero.
    for (const char* absent : {"imei", "product_type", "product_id", "spr_file", "vpl_sha256",
                               "configuration_sha256", "flash_file_count", "flash_bytes"})
        EXPECT_FALSE(f.contains(absent)) << absent;
    EXPECT_FALSE(j.contains("failed_step"));
    EXPECT_FALSE(j.contains("identity_error"));

    // An ErrorCode is written with eight digits too.
    failed.failure = ReportFailure{32, "Error in method WaitForOnline."};
    // 32 is 0x20, padded with zeros to eight digits.
    EXPECT_EQ(Json::parse(lines.variant(failed))["error_code"], "0x00000020");
    EXPECT_FALSE(Json::parse(lines.variant(failed)).contains("spr_file_overwritten"));
    // The key appears only once the flag is true; the line before shows it missing while the flag
    // has its default.
    failed.sprFileOverwritten = true;
    EXPECT_EQ(Json::parse(lines.variant(failed))["spr_file_overwritten"], true);
}

// A station's phone whose process ended mid-package: its record says what
// the process had changed, what was put back and what is left; run_end names
// the phones left changed.
TEST(RunReport, WhatAPutBackUndidAndLeft) {
    VariantRecord failed;
    failed.time = at(9, 2, 0, 0);
    failed.package = "b.vpl";
    failed.position = 1;
    failed.count = 1;
    failed.failure = ReportFailure{49, "The phone process ended unexpectedly, exit code 9."};
    PutBackReport putBack;
    // Three changes with three outcomes: the flash mode is put back, the certificate is left, and
    // the flasher appears in neither list.
    putBack.changes.set(PhoneChange::rdCertificate);
    putBack.changes.set(PhoneChange::flashMode);
    putBack.changes.set(PhoneChange::flasher);
    putBack.putBack.set(PhoneChange::flashMode);
    putBack.left.set(PhoneChange::rdCertificate);
    putBack.errorText = "Erase refused: caf\xE9 (0x80004005)";
    failed.putBack = putBack;
    // The raw string needs the delimiter j because the error text contains a closing parenthesis
    // followed by a quote, which would end a plain R"(...)" early.
    EXPECT_EQ(Json::parse(lines.variant(failed))["put_back"],
              Json::parse(R"j({"changes": ["rd_certificate", "flash_mode", "flasher"],
                  "put_back": ["flash_mode"], "left": ["rd_certificate"],
                  "error_text": "Erase refused: café (0x80004005)"})j"));
    // Everything put back: nothing left, no reason.
    failed.putBack = PutBackReport{putBack.changes, putBack.changes.undoable(), {}, {}};
    // undoable() drops the flasher, so two of the three changes count as put back. An empty "left"
    // is still written as [], while an empty error text leaves out its key.
    EXPECT_EQ(Json::parse(lines.variant(failed))["put_back"],
              Json::parse(R"j({"changes": ["rd_certificate", "flash_mode", "flasher"],
                  "put_back": ["rd_certificate", "flash_mode"], "left": []})j"));
    failed.putBack.reset();
    EXPECT_FALSE(Json::parse(lines.variant(failed)).contains("put_back"));

    RunEndRecord end;
    end.time = at(10, 0, 0, 0, 0);
    end.variantCount = 1;
    end.failed = 1;
    // With no phones in the list the key is missing altogether, not an empty array.
    EXPECT_FALSE(Json::parse(lines.runEnd(end)).contains("phones_left_changed"));
    // The connection text goes through the conversion too: the byte 0xE9 must arrive as é.
    end.phonesLeftChanged.push_back({2, "BUS_NAME:USB SERIAL_NUM:caf\xE9", putBack.left});
    EXPECT_EQ(Json::parse(lines.runEnd(end))["phones_left_changed"],
              Json::parse(R"j([{"number": 2, "connection": "BUS_NAME:USB SERIAL_NUM:café",
                  "left": ["rd_certificate"]}])j"));
}

TEST(RunReport, RunEndCountsRateAndEarlyEnd) {
    RunEndRecord end;
    end.time = at(10, 0, 0, 0, 0);
    end.variantCount = 3;
    end.succeeded = 2;
    end.failed = 1;
    end.failedListPath = "C:\\work\\quarn_ListOfFailedVariants_03.txt";
    end.durationMs = 61000;
    // One failure out of three gives 33.33. The zeros for not_processed and exit_code are written,
    // and since the whole object is compared, no error or stop key may appear.
    EXPECT_EQ(Json::parse(lines.runEnd(end)), Json::parse(R"({"report": 1, "record": "run_end",
        "time": "2024-03-09T10:00:00.000+00:00",
        "run_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "variant_count": 3, "succeeded": 2,
        "failed": 1, "not_processed": 0, "failure_rate": 33.33,
        "failed_list_file": "C:\\work\\quarn_ListOfFailedVariants_03.txt",
        "exit_code": 0, "duration_ms": 61000})"));

    RunEndRecord early;
    early.variantCount = 3;
    early.succeeded = 1;
    early.failed = 1;
    early.notProcessed = 1;
    early.exitCode = 0x80004005u;
    early.failure = ReportFailure{0x80004005u, "Flash broke (0x80004005)"};
    const Json e = Json::parse(lines.runEnd(early));
    // The exit code is a plain unsigned number, 0x80004005 = 2147500037, while error_code holds
    // the same value as hexadecimal text. Passed through a signed 32-bit type it would turn
    // negative.
    EXPECT_EQ(e["exit_code"], 2147500037u);
    EXPECT_EQ(e["error_code"], "0x80004005");
    EXPECT_EQ(e["error_text"], "Flash broke (0x80004005)");
    EXPECT_EQ(e["not_processed"], 1);
    // One variant failed, yet the key is missing: it depends on the path being given, not on the
    // count of failures.
    EXPECT_FALSE(e.contains("failed_list_file"));
    EXPECT_FALSE(e.contains("stopped"));
    EXPECT_FALSE(e.contains("resume_list_file"));
}

TEST(RunReport, RunEndOfAStoppedRunSaysHowAndNamesTheResumeList) {
    struct Case {
        RunStop stop;
        const char* by;
    };
    const Case cases[] = {
        {{StopSource::ctrlC, false}, "ctrl_c"},
        {{StopSource::ctrlBreak, true}, "ctrl_break"},
        {{StopSource::consoleClosed, true}, "console_closed"},
        {{StopSource::logoff, true}, "logoff"},
        {{StopSource::shutdown, true}, "shutdown"},
    };
    for (const auto& c : cases) {
        RunEndRecord stopped;
        stopped.variantCount = 6;
        stopped.succeeded = 2;
        stopped.notProcessed = 4;
        stopped.exitCode = 46;
        stopped.stop = c.stop;
        stopped.resumeListPath = "C:\\work\\quarn_ListOfVariantsToResume_03.txt";
        const Json e = Json::parse(lines.runEnd(stopped));
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // macro arguments. The pairs, each starting with a string, make a JSON object.
        EXPECT_EQ(e["stopped"], (Json{{"by", c.by}, {"at_once", c.stop.atOnce}}));
        EXPECT_EQ(e["resume_list_file"], "C:\\work\\quarn_ListOfVariantsToResume_03.txt");
        EXPECT_EQ(e["exit_code"], 46);
        // A non-zero exit code does not bring an error_code by itself; that needs a failure in the
        // record.
        EXPECT_FALSE(e.contains("error_code"));
    }
}

TEST(RunReport, FailureRateInPercentWithTwoDecimals) {
    // Together with the next line this shows rounding rather than cutting off: 33.333... goes down
    // to 33.33 and 66.666... goes up to 66.67.
    EXPECT_DOUBLE_EQ(failureRatePercent(1, 3), 33.33);
    EXPECT_DOUBLE_EQ(failureRatePercent(2, 3), 66.67);
    EXPECT_DOUBLE_EQ(failureRatePercent(0, 3), 0.0);
    EXPECT_DOUBLE_EQ(failureRatePercent(2, 2), 100.0);
    // Nothing counted gives 0, not the NaN that 0.0 / 0.0 would yield.
    EXPECT_DOUBLE_EQ(failureRatePercent(0, 0), 0.0);
}

TEST(RunReport, TextThatIsNotUtf8NeverBreaksTheLine) {
    // A conversion that lets a stray byte through: the line is still JSON.
    const RunReportLines unconverted([](const std::string& text) { return text; }, kRun);
    VariantRecord record;
    record.package = "C:\\p\\caf\xE9.vpl";
    // Declared outside the macro so that the parsed record is still there for the check after it.
    Json parsed;
    // Covers writing as well as parsing. By default nlohmann's dump throws on invalid UTF-8, and
    // 0xE9 followed by a dot is invalid.
    EXPECT_NO_THROW(parsed = Json::parse(unconverted.variant(record)));
    EXPECT_EQ(parsed["record"], "variant");
}

TEST(RunReport, CsvFieldsQuotedAsRfc4180Asks) {
    struct Case {
        std::string text;
        std::string field;
    };
    // Comma, double quote, CR and LF, even a CR alone, make a field quoted, and quotes inside are
    // doubled. Semicolons, single quotes and backslashes do not, and an empty text stays empty
    // instead of becoming a pair of quotes.
    const Case cases[] = {
        {"C:\\p\\A.vpl", "C:\\p\\A.vpl"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nend", "\"line\nend\""},
        {"only\rCR", "\"only\rCR\""},
        {"semi;colon 'quote'", "semi;colon 'quote'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

TEST(RunReport, CsvRowHasAFieldForEveryColumn) {
    VariantRecord record;
    record.time = at(9, 2, 0, 0);
    record.package = "C:\\p,q\\caf\xE9.vpl";
    record.position = 1;
    record.count = 2;
    // The first step succeeded, so failed_step must name the second one, the step that is marked
    // false.
    record.steps = {{"load_package", at(9, 1, 59, 0), 5, true},
                    {"flashing_and_settings", at(9, 1, 59, 5), 5, false}};
    record.failure = ReportFailure{0x80004005u, "Flash \"broke\""};
    // The byte count is left unset on purpose of the comparison below: the row then ends in "3,"
    // with an empty last field.
    record.flashFileCount = 3;
    const std::string row = lines.csvRow(record);
    // Unset values keep their place as empty fields, so the row has 23 fields like the header.
    // After the error text come four empty ones (product type, product id, IMEI, identity error),
    // then two zeros for attempts and duration, then three more empty ones before the 3.
    EXPECT_EQ(row, std::string(kRunId) +
                       ",CAF\xC3\x89-1,Jos\xC3\xA9,run,2024-03-09T09:02:00.000+02:00,"
                       "\"C:\\p,q\\caf\xC3\xA9.vpl\",1,2,failed,flashing_and_settings,"
                       "0x80004005,\"Flash \"\"broke\"\"\",,,,,0,0,,,,3,");
    // Rows carry no names, so a field is known by its position alone; header and row must change
    // together. The order differs from the JSON record, where the IMEI is listed before the
    // product type.
    EXPECT_EQ(RunReportLines::csvHeader(),
              "run_id,station,operator,mode,time,package,position,count,result,failed_step,"
              "error_code,error_text,product_type,product_id,imei,identity_error,flash_attempts,"
              "duration_ms,spr_file,vpl_sha256,configuration_sha256,flash_file_count,flash_bytes");
}

} // namespace
} // namespace quarn
