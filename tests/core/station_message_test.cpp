// The messages between a station and its phone processes, and the command
// line of a phone process.

#include "core/ChildCommandLine.h"
#include "core/StationMessage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

#include <string>
#include <vector>

namespace quarn {
namespace {

using Kind = StationMessageKind;

// Every field but the kind keeps its default here. A test that leaves a field alone still compares
// it after the trip, so a parser that fills in something the line did not carry is noticed.
StationMessage message(Kind kind) {
    StationMessage m;
    m.kind = kind;
    return m;
}

// Code page bytes above 0x7F, as a path or a text may hold them.
const std::string kHighBytes = "C:\\Pakete\\K\xE4se \xA7\xFF\x80.vpl";

// A message goes through stationMessageLine and back through parseStationMessage, and then its
// fields are compared, also those its kind has no use for. A new field of StationMessage needs a
// message that sets it and a comparison in the loop; without them, its loss on the way would go
// unnoticed.
TEST(StationMessages, EveryKindArrivesAsItWasSent) {
    std::vector<StationMessage> sent;
    // The lambda takes its message by value, so only the copy is moved into the list. m stays
    // whole and can be changed into the next message without touching those already added.
    auto add = [&](StationMessage m) { sent.push_back(std::move(m)); };
    StationMessage m = message(Kind::hello);
    m.text = "C:\\logs\\quarn_03.log";
    add(m);
    add(message(Kind::ask));
    m = message(Kind::status);
    m.text = "KV31 (3/9) : Flashing phone (40%)";
    add(m);
    // Still the status message from above: kind stays as it was, and only the text and then the
    // colour change.
    m.text = "KV31 (3/9) : done.";
    m.colour = StatusColour::success;
    add(m);
    // These bytes are not valid UTF-8, which JSON text has to be. The writer therefore has to
    // convert them and the parser has to turn them back into the same single bytes.
    m.text = kHighBytes + " : Error (0x80004005)";
    m.colour = StatusColour::error;
    add(m);
    add(message(Kind::alive));
    m = message(Kind::variant);
    m.position = 7;
    m.succeeded = false;
    // 0x80004005 is 2147500037, above the largest signed 32-bit value (2147483647), so the code
    // has to travel as an unsigned number.
    m.code = 0x80004005u;
    m.text = "Flash failed (0x80004005)";
    // The record is itself JSON and travels as a string inside the line, so its quotes need
    // escaping. Its "\xC3\xA4" is one letter in UTF-8 and has to come back as the same two bytes,
    // not merged into one.
    m.record = "{\"report\":1,\"record\":\"variant\",\"package\":\"K\xC3\xA4se\"}";
    add(m);
    // A fresh message, so that the code, text and record of the failed variant do not go along
    // with the successful one.
    m = message(Kind::variant);
    m.position = 1;
    m.succeeded = true;
    m.csvRow = "\"a,b\",c";
    add(m);
    m = message(Kind::left);
    m.code = 32;
    m.text = "Transition to online state failed.";
    add(m);
    m = message(Kind::bye);
    m.code = 0;
    add(m);
    m = message(Kind::package);
    m.path = kHighBytes;
    // Position 9 of 9 is the highest that is valid, and position 1 below is the lowest. Position 0
    // and a position above the count are refused in the next test.
    m.position = 9;
    m.count = 9;
    m.last = true;
    add(m);
    m.position = 1;
    m.last = false;
    add(m);
    add(message(Kind::none));
    m = message(Kind::stop);
    m.text = "ctrl_c";
    add(m);
    m = message(Kind::stopAtOnce);
    m.text = "ctrl_break";
    add(m);
    m = message(Kind::identity);
    m.productType = "RM-1234";
    m.productId = "K\xE4" + kHighBytes;
    add(m);
    // Empty strings are a valid identity and have to arrive as empty strings. An identity line
    // that lacks one of the two fields is refused, so the writer may not leave out an empty one.
    m.productType.clear();
    m.productId.clear();
    add(m);
    m = message(Kind::identityChecked);
    add(m);
    m.text = "It answers with the identity of Phone 1 USB DEVICE_INDEX:1 (RM-1234 00).";
    add(m);
    // The empty set added after this one has to be written out as well: a changes line without its
    // list is refused, so "no changes" and "field missing" stay apart.
    m = message(Kind::changes);
    m.changes.set(PhoneChange::rdCertificate);
    m.changes.set(PhoneChange::poweredDown);
    add(m);
    add(message(Kind::changes)); // nothing left
    m = message(Kind::warning);
    m.text =
        "P2 (2/9) : WARNING: The SPR file written earlier in this run is replaced: " + kHighBytes;
    add(m);
    m = message(Kind::call);
    m.text = "IFlasher.Flash";
    add(m);
    // An empty text is valid here too, but the line has to carry it, since {"kind":"call"} alone
    // does not parse.
    add(message(Kind::call)); // between calls
    m = message(Kind::bye);
    m.code = 0x80004005u;
    m.text = "Erase refused (0x80004005)";
    add(m);

    for (const StationMessage& s : sent) {
        const std::string line = stationMessageLine(s);
        SCOPED_TRACE(line);
        // One line: the pipe carries one message a line.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const std::optional<StationMessage> got = parseStationMessage(line);
        // ASSERT and not EXPECT: the lines below read through got, which must hold a message by
        // then.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->kind, s.kind);
        EXPECT_EQ(got->text, s.text);
        EXPECT_EQ(got->path, s.path);
        EXPECT_EQ(got->position, s.position);
        EXPECT_EQ(got->count, s.count);
        EXPECT_EQ(got->last, s.last);
        EXPECT_EQ(got->succeeded, s.succeeded);
        EXPECT_EQ(got->code, s.code);
        EXPECT_EQ(got->colour, s.colour);
        EXPECT_EQ(got->record, s.record);
        EXPECT_EQ(got->csvRow, s.csvRow);
        EXPECT_EQ(got->productType, s.productType);
        EXPECT_EQ(got->productId, s.productId);
        EXPECT_EQ(got->changes, s.changes);
    }
}

// The parser answers with an empty optional for a broken line and does not fill gaps with
// defaults. A needed field that is missing, has the wrong type or is out of range makes it refuse
// the whole line.
TEST(StationMessages, LinesThatAreNoMessageAreRefused) {
    // Some of these sit right at a limit: 4294967296 is 2^32, the first number too large for a
    // 32-bit code, and the "ask" line lacks only its closing brace, as a line cut short would.
    const char* lines[] = {
        "",
        "not json",
        "[1,2]",
        "{\"kind\":\"ask\"",
        "{}",
        "{\"kind\":7}",
        "{\"kind\":\"shutdown\"}",
        // A package without its path, at position 0, or beyond its count.
        "{\"kind\":\"package\",\"position\":1,\"count\":2,\"last\":false}",
        "{\"kind\":\"package\",\"path\":\"a.vpl\",\"position\":0,\"count\":2,\"last\":false}",
        "{\"kind\":\"package\",\"path\":\"a.vpl\",\"position\":3,\"count\":2,\"last\":true}",
        "{\"kind\":\"package\",\"path\":\"a.vpl\",\"position\":-1,\"count\":2,\"last\":false}",
        "{\"kind\":\"package\",\"path\":\"a.vpl\",\"position\":1,\"count\":2,\"last\":\"no\"}",
        // Fields of the wrong type.
        "{\"kind\":\"hello\",\"text\":5}",
        "{\"kind\":\"hello\"}",
        "{\"kind\":\"variant\",\"position\":1,\"succeeded\":true,\"code\":\"32\"}",
        "{\"kind\":\"variant\",\"position\":1}",
        "{\"kind\":\"left\",\"code\":4294967296}",
        "{\"kind\":\"left\",\"code\":-5}",
        "{\"kind\":\"status\",\"text\":\"x\",\"colour\":\"blue\"}",
        "{\"kind\":\"identity\",\"product_type\":\"RM-1234\"}",
        "{\"kind\":\"identity\",\"product_type\":\"RM-1234\",\"product_id\":0}",
        // A character that is no code page byte.
        "{\"kind\":\"hello\",\"text\":\"\\u20ac\"}",
        // Changes that are no list of known changes.
        "{\"kind\":\"changes\"}",
        "{\"kind\":\"changes\",\"changes\":\"flash_mode\"}",
        "{\"kind\":\"changes\",\"changes\":[\"flash_mode\",\"bootloader\"]}",
        "{\"kind\":\"changes\",\"changes\":[1]}",
        "{\"kind\":\"call\"}",
        "{\"kind\":\"warning\",\"text\":false}",
    };
    for (const char* line : lines)
        EXPECT_FALSE(parseStationMessage(line).has_value()) << line;
}

// Two status texts that differ only in their progress have to give the same step: (40%) and (100%)
// both leave "KV31 (3/9) : Flashing phone".
TEST(StationMessages, StatusStepLeavesOutTheProgress) {
    struct Case {
        const char* text;
        const char* step;
    };
    // Only a bracket at the end of the text and after the label is cut, along with the space
    // before it. For "Connection lost)" the nearest "(" is the one in "(4/9)"; cutting there would
    // lose the message and the position.
    const Case cases[] = {
        {"KV31 (3/9) : Flashing phone (40%)", "KV31 (3/9) : Flashing phone"},
        {"KV31 (3/9) : Flashing phone (100%)", "KV31 (3/9) : Flashing phone"},
        {"KV31 (3/9) : Writing settings (item 12)", "KV31 (3/9) : Writing settings"},
        {"KV31 (3/9) : Loading variant package...", "KV31 (3/9) : Loading variant package..."},
        // The label's own position stays: the next package is another step.
        {"KV31 (4/9) : ", "KV31 (4/9) : "},
        {"KV31 (4/9)", "KV31 (4/9)"},
        // A text that ends in ")" without a "(" after the label keeps it all.
        {"KV31 (4/9) : Connection lost)", "KV31 (4/9) : Connection lost)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusStep(c.text), c.step) << c.text;
}

TEST(StationMessages, TheVariantRecordNamesItsPhone) {
    const std::string line =
        "{\"report\":1,\"record\":\"variant\",\"run_id\":\"r\",\"position\":2,\"result\":\"done\"}";
    // The phone is added as an object of its own, "phone", beside the fields the record already
    // has. Its number (3) and the number in its log file's name (04) are independent values, and
    // neither is worked out from the other.
    const std::optional<std::string> withPhone =
        variantLineWithPhone(line, 3, "BUS_NAME:USB DEVICE_INDEX:3", "C:\\logs\\quarn_04.log");
    ASSERT_TRUE(withPhone.has_value());
    // The result is parsed again and compared by value, so the test does not depend on the order
    // of the keys or on spacing.
    const auto record = nlohmann::json::parse(*withPhone);
    EXPECT_EQ(record["record"], "variant");
    EXPECT_EQ(record["position"], 2);
    EXPECT_EQ(record["result"], "done");
    EXPECT_EQ(record["phone"]["number"], 3);
    EXPECT_EQ(record["phone"]["connection"], "BUS_NAME:USB DEVICE_INDEX:3");
    EXPECT_EQ(record["phone"]["log_file"], "C:\\logs\\quarn_04.log");
    EXPECT_FALSE(variantLineWithPhone("not json", 1, "", "").has_value());
    // "[1]" is valid JSON but not an object, so there is nothing a "phone" field could be added
    // to.
    EXPECT_FALSE(variantLineWithPhone("[1]", 1, "", "").has_value());
}

TEST(StationMessages, TheStationLinkArgument) {
    // The link is one argument of four parts joined by "|": pipe name, phone number, run id and
    // log number. The log number is text, so "07" keeps its leading zero.
    const StationLinkArgument link{"\\\\.\\pipe\\quarn-station-12-2-99", 2,
                                   "6f1c2a9e-3b7d-4c52-9a0e-8d4b1f7e2c31", "07"};
    const auto back = parseStationLink(stationLinkText(link));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pipeName, link.pipeName);
    EXPECT_EQ(back->number, 2u);
    EXPECT_EQ(back->runId, link.runId);
    EXPECT_EQ(back->logNumber, "07");
    // All four parts have to be there and filled. The phone number has to be a plain number from 1
    // up, and 1234567 is already too long; the log number is exactly two digits, so "1", "123" and
    // "x1" are refused.
    for (const char* text :
         {"", "pipe", "pipe|2", "|2|id|01", "pipe||id|01", "pipe|0|id|01", "pipe|x|id|01",
          "pipe|2||01", "pipe|-1|id|01", "pipe|1234567|id|01", "pipe|2|id", "pipe|2|id|",
          "pipe|2|id|1", "pipe|2|id|123", "pipe|2|id|x1"})
        EXPECT_FALSE(parseStationLink(text).has_value()) << text;
}

// What a phone process may leave on its phone, by name; only what another
// process can undo is asked of a put-back.
TEST(PhoneChanges, KeysTextsAndWhatAnotherProcessCanUndo) {
    struct Case {
        std::vector<PhoneChange> changes;
        std::vector<std::string> keys;
        const char* text;
        std::vector<PhoneChange> undoable;
    };
    using C = PhoneChange;
    // Keys and texts come in a fixed order, not in the order of the set calls: flashMode is set
    // before rdCertificate in the third case, yet "rd_certificate" is listed first.
    const Case cases[] = {
        {{}, {}, "nothing", {}},
        {{C::rdCertificate}, {"rd_certificate"}, "the R&D certificate", {C::rdCertificate}},
        {{C::flashMode, C::rdCertificate},
         {"rd_certificate", "flash_mode"},
         "the R&D certificate, flash mode",
         {C::rdCertificate, C::flashMode}},
        {{C::poweredDown, C::sharing},
         {"powered_down", "sharing"},
         "the power-down, connection sharing",
         {C::poweredDown}},
        // A flash session and sharing end with the process that began them.
        {{C::flasher, C::sharing},
         {"flasher", "sharing"},
         "the flash session, connection sharing",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PhoneChangeSet set;
        for (PhoneChange change : c.changes)
            set.set(change);
        PhoneChangeSet undoable;
        for (PhoneChange change : c.undoable)
            undoable.set(change);
        EXPECT_EQ(set.keys(), c.keys);
        EXPECT_EQ(phoneChangesText(set), c.text);
        EXPECT_EQ(set.undoable(), undoable);
        // fromKeys returns an optional, and this comparison holds only if it has a value and that
        // value equals the set. The empty list has to give an empty set, not a refusal.
        EXPECT_EQ(PhoneChangeSet::fromKeys(c.keys), set);
        EXPECT_EQ(set.empty(), c.changes.empty());
    }
    // Keys are matched with their case, and one unknown key refuses the whole list, although
    // "flash_mode" before it is known.
    EXPECT_FALSE(PhoneChangeSet::fromKeys({"flash_mode", "FLASH_MODE"}).has_value());
    EXPECT_FALSE(PhoneChangeSet::fromKeys({""}).has_value());
}

TEST(StationMessages, ThePutBackOrder) {
    // As text the order has six parts joined by "|": pipe name, change keys, online timeout, log
    // file, Product API path and connection. Whatever follows the fifth separator belongs to the
    // connection, so the "|" in "A|B" survives.
    PutBackOrder order;
    order.pipeName = "\\\\.\\pipe\\quarn-putback-12-2-99";
    order.changes.set(PhoneChange::rdCertificate);
    order.changes.set(PhoneChange::poweredDown);
    // A connection string may hold the separator; it comes last.
    order.connection = "BUS_NAME:USB SERIAL_NUM:A|B" + kHighBytes;
    order.logFile = "C:\\logs\\quarn_02.log";
    // The Product API path is the one part that may be empty. The order is sent a second time
    // below with a path, so that both forms are covered.
    order.productApiPath = "";
    order.onlineTimeoutMs = 40000;
    const std::optional<PutBackOrder> back = parsePutBackOrder(putBackOrderText(order));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pipeName, order.pipeName);
    EXPECT_EQ(back->changes, order.changes);
    EXPECT_EQ(back->connection, order.connection);
    EXPECT_EQ(back->logFile, order.logFile);
    EXPECT_EQ(back->productApiPath, "");
    EXPECT_EQ(back->onlineTimeoutMs, 40000);
    order.productApiPath = "C:\\api\\pa_root.dll";
    EXPECT_EQ(parsePutBackOrder(putBackOrderText(order))->productApiPath, order.productApiPath);

    // Refused are too few parts, an empty pipe name, change list or log file, an unknown key, and
    // a list that ends in a comma. The timeout has to be plain digits: "-1", "1e3" and the ten
    // digits of 1234567890 do not pass.
    for (const char* text :
         {"", "pipe", "pipe|rd_certificate|0|log|", "|rd_certificate|0|log||USB",
          "pipe||0|log||USB", "pipe|bootloader|0|log||USB", "pipe|rd_certificate,|0|log||USB",
          "pipe|rd_certificate||log||USB", "pipe|rd_certificate|-1|log||USB",
          "pipe|rd_certificate|1e3|log||USB", "pipe|rd_certificate|1234567890|log||USB",
          "pipe|rd_certificate|0|||USB"})
        EXPECT_FALSE(parsePutBackOrder(text).has_value()) << text;
}

// The rules by which CommandLineToArgvW splits a command line: 2n
// backslashes before a quote give n and the quote delimits, 2n+1 give n and
// a literal quote, backslashes elsewhere are literal.
TEST(PhoneCommandLine, ArgumentsAreQuotedAsTheSystemSplitsThem) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    // An argument without blanks or quotes stays as it is, while an empty one needs quotes or it
    // would vanish. In "C:\Program Files\pkgs\" the last backslash is doubled, or it would turn
    // the closing quote into a literal one. For a\"b the backslash is doubled and one more escapes
    // the quote, which makes three.
    const Case cases[] = {
        {"-a", "-a"},
        {"C:\\pkgs\\*.vpl", "C:\\pkgs\\*.vpl"},
        {"\\\\server\\share\\x.vpl", "\\\\server\\share\\x.vpl"},
        {"", "\"\""},
        {"USB DEVICE_INDEX:2", "\"USB DEVICE_INDEX:2\""},
        {"C:\\Program Files\\pkgs\\", "\"C:\\Program Files\\pkgs\\\\\""},
        {"C:\\My Files\\a b\\x.vpl", "\"C:\\My Files\\a b\\x.vpl\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
        {"\"", "\"\\\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoteArgument(c.argument), c.quoted) << c.argument;
}

TEST(PhoneCommandLine, TheListOfPhonesGivesWayToThePhonesConnection) {
    // The first entry is the program and is not passed on. "-CF" is found whatever its case, and
    // it goes together with its value; "-c" and the connection take their place, and the other
    // arguments keep their order.
    const std::vector<std::string> station = {"C:\\tools\\quarn.exe",
                                              "-v",
                                              "C:\\My \"pkgs\" dir\\*.vpl",
                                              "-CF",
                                              "C:\\lists\\phones list.txt",
                                              "-a",
                                              "-po",
                                              "C:\\out dir\\"};
    const StationLinkArgument link{"\\\\.\\pipe\\quarn-station-1-2-3", 2, "run-id", "05"};
    // The link first: a line cut short would still be the station's phone.
    const std::vector<std::string> expected = {
        "-stationlink", "\\\\.\\pipe\\quarn-station-1-2-3|2|run-id|05",
        "-v",           "C:\\My \"pkgs\" dir\\*.vpl",
        "-c",           "BUS_NAME:USB DEVICE_INDEX:2",
        "-a",           "-po",
        "C:\\out dir\\"};
    const std::vector<std::string> arguments =
        phoneProcessArguments(station, "BUS_NAME:USB DEVICE_INDEX:2", link);
    EXPECT_EQ(arguments, expected);
#ifdef _WIN32
    // The system reads the command line back into the same arguments.
    const std::string line = "quarn.exe " + joinCommandLine(arguments);
    // Widening char by char, and narrowing again below, keeps the text only because these
    // arguments are plain ASCII.
    const std::wstring wide(line.begin(), line.end());
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(wide.c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> back;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument(split[i]);
        back.emplace_back(argument.begin(), argument.end());
    }
    // The array and its strings are one block that belongs to the caller. The arguments have been
    // copied into back by now.
    LocalFree(split);
    EXPECT_EQ(back, expected);
#endif
}

// The station knows before it starts a process how long the process's
// command line will be: the longest link it makes is counted, whatever the
// phone's number, the process id and the time in the pipe's name.
TEST(PhoneCommandLine, ItsLengthIsKnownBeforeTheProcessStarts) {
    // 4294967295 and 18446744073709551615 are the largest 32-bit and 64-bit unsigned numbers, so
    // no process id or time can take more digits.
    const StationLinkArgument longest{
        "\\\\.\\pipe\\quarn-station-4294967295-99-18446744073709551615", 99,
        "6f1c2a9e-3b7d-4c52-9a0e-8d4b1f7e2c31", "99"};
    EXPECT_LE(stationLinkText(longest).size(), kMaxStationLinkLength);

    const std::vector<std::string> station = {
        "quarn.exe",      "-v",   "C:\\My pkgs\\*.vpl",  "-cf",
        "C:\\phones.txt", "-pin", std::string(5000, '1')};
    const std::string connection = "BUS_NAME:USB SERIAL_NUM:004401ABCDEF012";
    StationLinkArgument link = longest;
    // The pipe name is padded until the link's text is exactly kMaxStationLinkLength long.
    // phoneCommandLineLength counts that maximum for any link, so only a link of full length can
    // give an equal size below; a shorter one makes a shorter line.
    link.pipeName += std::string(kMaxStationLinkLength - stationLinkText(longest).size(), 'x');
    ASSERT_EQ(stationLinkText(link).size(), kMaxStationLinkLength);
    const std::size_t program = 40; // "C:\\...\\quarn.exe"
    const std::string line = "\"" + std::string(program, 'p') + "\" " +
                             joinCommandLine(phoneProcessArguments(station, connection, link));
    // The length includes the two quotes around the program and the space after it: 40 + 3
    // characters before the arguments. It does not include a terminating null, as line.size() does
    // not either.
    EXPECT_EQ(phoneCommandLineLength(program, station, connection), line.size());
}

} // namespace
} // namespace quarn
