/*
 * Fires COM events at the sinks of a PhoneRun and compares the returned HRESULT, the reported
 * argument index and what reaches standard output. A case sets the label and the phase on the run,
 * picks a sink, opens a capture and sends the event through the invoke helper, which lays out the
 * arguments as a dispatch caller would. The capture has to be open before the event and is read
 * after it. The last tests need neither sink nor capture and check the text functions directly.
 */
#include "core/ProgressTexts.h"
#include "driver/PhoneRun.h"
#include "productapi/Bstr.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace quarn {
namespace {

// Collects what is written to standard output while it lives.
class StdoutCapture {
  public:
    // Redirects at descriptor level. The flush comes first so that text buffered earlier still
    // goes to the old target and not into the file; the duplicate in saved_ is what makes the way
    // back possible.
    StdoutCapture() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = _dup(_fileno(stdout));
        _dup2(_fileno(file_), _fileno(stdout));
    }
    // Standard output is put back before the file is closed; after a call of text() that step does
    // nothing.
    ~StdoutCapture() {
        restore();
        std::fclose(file_);
    }
    // Ends the capture as well as reading it: output written after this call goes to the real
    // standard output.
    std::string text() {
        restore();
        std::string result;
        // Writing left the file position at the end, so without the rewind nothing would be read.
        std::rewind(file_);
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, file_))
            result.append(buffer, n);
        return result;
    }

  private:
    // Runs its work once: saved_ is -1 afterwards, which lets both text() and the destructor call
    // it.
    void restore() {
        if (saved_ < 0)
            return;
        // Has to precede the switch back, or text still in the buffer would appear on the real
        // output and be absent from the capture.
        std::fflush(stdout);
        _dup2(saved_, _fileno(stdout));
        _close(saved_);
        saved_ = -1;
    }
    FILE* file_;
    int saved_;
};

// One dispatch argument; the strings stay alive for the whole test.
struct Arg {
    // Decides which other field is used: text for VT_BSTR, number for every other type.
    VARTYPE type;
    long number = 0;
    const wchar_t* text = nullptr;
};

Arg text(const wchar_t* t) {
    return {VT_BSTR, 0, t};
}
Arg number(long n) {
    return {VT_I4, n, nullptr};
}

// Calls Invoke with the arguments in argument order (stored reversed, as the
// dispatch convention does).
HRESULT invoke(ProgressEventSink& sink, DISPID id, const std::vector<Arg>& args,
               UINT* argError = nullptr) {
    // Owns the strings while the variants hold bare pointers to them, so it must live until Invoke
    // has returned.
    std::vector<Bstr> texts;
    std::vector<VARIANTARG> stored(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // With three arguments, args[0] lands in stored[2] and args[2] in stored[0].
        VARIANTARG& v = stored[args.size() - 1 - i];
        VariantInit(&v);
        v.vt = args[i].type;
        if (args[i].type == VT_BSTR) {
            texts.emplace_back(args[i].text);
            v.bstrVal = texts.back().get();
        } else {
            // Also taken for VT_I2 and by-reference types. The vector starts its elements zeroed,
            // so a by-reference argument with number 0 carries a null pointer.
            v.lVal = args[i].number;
        }
    }
    DISPPARAMS params{stored.data(), nullptr, static_cast<UINT>(stored.size()), 0};
    return sink.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, argError);
}

const std::string kLabel = "A (1/2) : ";
// Blanks expected ahead of the text in these tests: 78 before a text drawn whole, 79 before one
// that was cut.
const std::string kBlank78(78, ' ');
const std::string kBlank79(79, ' ');

// Flashing (id 1) is drawn in phase 1 only and settings (id 2) in phase 2 only, while SPR (id 9)
// is drawn in both phases tried, 0 and 1. An event that does not fit its phase or sink is still
// answered with S_OK; it just draws nothing.
TEST(ProgressEvents, HandlersFollowPhaseAndDispatchId) {
    enum Sink { Flasher, Spr };
    struct Case {
        const char* what;
        Sink sink;
        DISPID id;
        std::vector<Arg> args;
        std::int32_t phase;
        std::string shown; // empty: nothing is drawn
    };
    // Kept in a named variable because the cases store only a pointer into it; a temporary would
    // be gone before the loop runs.
    const std::wstring settings = L"Starting to backup/restore data item: Profiles, 3 of 9";
    const Case cases[] = {
        {"flashing in phase 1",
         Flasher,
         1,
         {text(L"x"), number(42), number(7)},
         1,
         kBlank78 + kLabel + "Flashing phone (42%)"},
        {"negative percent",
         Flasher,
         1,
         {text(L"x"), number(-5), number(0)},
         1,
         kBlank78 + kLabel + "Flashing phone (-5%)"},
        {"flashing in phase 2", Flasher, 1, {text(L"x"), number(42), number(7)}, 2, ""},
        {"flashing in phase 0", Flasher, 1, {text(L"x"), number(42), number(7)}, 0, ""},
        {"settings in phase 2",
         Flasher,
         2,
         {text(settings.c_str()), number(0), number(0)},
         2,
         kBlank78 + kLabel + "Writing settings (Profiles)"},
        {"settings in phase 1", Flasher, 2, {text(settings.c_str()), number(0), number(0)}, 1, ""},
        {"other settings message",
         Flasher,
         2,
         {text(L"Data item restored"), number(0), number(0)},
         2,
         ""},
        {"SPR in phase 0",
         Spr,
         9,
         {text(L"Reading IMEI"), text(L"detail")},
         0,
         kBlank78 + kLabel + "Generating SPR (Reading IMEI)"},
        {"SPR in phase 1",
         Spr,
         9,
         {text(L"Reading IMEI"), text(L"detail")},
         1,
         kBlank78 + kLabel + "Generating SPR (Reading IMEI)"},
        {"unknown dispatch id", Flasher, 3, {text(L"x"), number(1), number(1)}, 1, ""},
        {"SPR id on the flasher sink", Flasher, 9, {text(L"x"), text(L"y")}, 1, ""},
        {"flashing id on the SPR sink", Spr, 1, {text(L"x"), number(1), number(1)}, 1, ""},
    };
    PhoneRun app("test");
    app.setLabel(kLabel);
    for (const auto& c : cases) {
        app.setProgressPhase(c.phase);
        ProgressEventSink& sink = c.sink == Flasher ? app.flasherSink() : app.sprSink();
        // A new capture for each case, so that a case sees its own output alone.
        StdoutCapture capture;
        EXPECT_EQ(invoke(sink, c.id, c.args), S_OK) << c.what;
        EXPECT_EQ(capture.text(), c.shown) << c.what;
    }
}

TEST(ProgressEvents, SettingsAndSprTextsAreCutToTheConsoleWidth) {
    // The console is 80 columns wide: at most 78 characters are drawn.
    PhoneRun app("test");
    app.setLabel(kLabel);
    const std::string longName(80, 'n');
    const std::wstring wideName(80, L'n');

    app.setProgressPhase(2);
    // The comma ends the item name; without one the name would come out empty and there would be
    // nothing to cut.
    const std::wstring message = L"Starting to backup/restore data item: " + wideName + L",";
    {
        StdoutCapture capture;
        invoke(app.flasherSink(), 2, {text(message.c_str()), number(0), number(0)});
        // The label takes 10 characters and "Writing settings (" 18, so 50 of the 80 n's fit into
        // the 78 kept and the closing parenthesis is lost.
        EXPECT_EQ(capture.text(),
                  kBlank79 + (kLabel + "Writing settings (" + longName + ")").substr(0, 78));
    }
    {
        StdoutCapture capture;
        invoke(app.sprSink(), 9, {text(wideName.c_str()), text(L"")});
        EXPECT_EQ(capture.text(),
                  kBlank79 + (kLabel + "Generating SPR (" + longName + ")").substr(0, 78));
    }
    app.setProgressPhase(1);
    {
        // Flashing progress is drawn uncut; it only gets long through the label.
        app.setLabel(longName + kLabel);
        StdoutCapture capture;
        invoke(app.flasherSink(), 1, {text(L""), number(99), number(0)});
        // 80 + 10 + 20 = 110 characters, all expected although the limit for the other texts is
        // 78.
        EXPECT_EQ(capture.text(), kBlank78 + longName + kLabel + "Flashing phone (99%)");
    }
}

// A wrong count leaves the caller's argument index untouched; a wrong type sets it to the stored,
// reversed position. For three numbers sent to id 1 the offender is the first argument, stored at
// index 2.
TEST(ProgressEvents, RefusesEventsWithOtherArgumentsWithoutCallingTheHandler) {
    struct Case {
        const char* what;
        bool sprSink;
        DISPID id;
        std::vector<Arg> args;
        HRESULT result;
        UINT argError; // the stored index of the offending argument
    };
    const Case cases[] = {
        {"no arguments", false, 1, {}, DISP_E_BADPARAMCOUNT, 99},
        {"too few", false, 1, {text(L"x"), number(1)}, DISP_E_BADPARAMCOUNT, 99},
        {"too many",
         false,
         2,
         {text(L"x"), number(1), number(1), number(1)},
         DISP_E_BADPARAMCOUNT,
         99},
        {"SPR with one text", true, 9, {text(L"x")}, DISP_E_BADPARAMCOUNT, 99},
        {"number where the text goes",
         false,
         1,
         {number(1), number(1), number(1)},
         DISP_E_TYPEMISMATCH,
         2},
        {"text where the percent goes",
         false,
         1,
         {text(L"x"), text(L"50"), number(1)},
         DISP_E_TYPEMISMATCH,
         1},
        {"short integer",
         false,
         2,
         {text(L"x"), number(1), {VT_I2, 1, nullptr}},
         DISP_E_TYPEMISMATCH,
         0},
        {"SPR with a number", true, 9, {text(L"x"), number(1)}, DISP_E_TYPEMISMATCH, 0},
        // A by-reference text (a null pointer here) must not be followed.
        {"text by reference",
         true,
         9,
         {{VT_BSTR | VT_BYREF, 0, nullptr}, text(L"y")},
         DISP_E_TYPEMISMATCH,
         1},
    };
    PhoneRun app("test");
    app.setLabel(kLabel);
    for (const auto& c : cases) {
        // The phase in which the event would be drawn, so that an empty output comes from the
        // refusal and not from the phase.
        app.setProgressPhase(c.id == 2 ? 2 : 1);
        ProgressEventSink& sink = c.sprSink ? app.sprSink() : app.flasherSink();
        // No case has this many arguments, so finding 99 again shows that the sink did not write
        // an index.
        UINT argError = 99;
        StdoutCapture capture;
        EXPECT_EQ(invoke(sink, c.id, c.args, &argError), c.result) << c.what;
        EXPECT_EQ(argError, c.argError) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what;
    }

    // No parameter block at all.
    app.setProgressPhase(1);
    StdoutCapture capture;
    // The pointer for the argument index is null here too, so the sink has to answer without
    // following either one.
    EXPECT_EQ(app.flasherSink().Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr,
                                       nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(capture.text(), "");
}

TEST(ProgressEvents, SinkAnswersOnlyItsOwnInterfaces) {
    PhoneRun app("test");
    struct Case {
        bool sprSink;
        const IID* iid;
        HRESULT result;
    };
    const Case cases[] = {
        {false, &IID_IUnknown, S_OK},
        {false, &IID_IDispatch, S_OK},
        {false, &DIID_IFlasherEvents, S_OK},
        {false, &DIID_ISprGeneratorEvents, E_NOINTERFACE},
        {true, &DIID_ISprGeneratorEvents, S_OK},
        {true, &DIID_IFlasherEvents, E_NOINTERFACE},
        {true, &IID_NULL, E_NOINTERFACE},
        {false, &IID_IConnectionPoint, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        ProgressEventSink& sink = c.sprSink ? app.sprSink() : app.flasherSink();
        // Starts out non-null so that the null expected with E_NOINTERFACE proves that the sink
        // cleared it.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(sink.QueryInterface(*c.iid, &object), c.result);
        EXPECT_EQ(object,
                  c.result == S_OK ? static_cast<void*>(static_cast<IDispatch*>(&sink)) : nullptr);
    }
    // A null result pointer is refused even for an interface that the sink supports.
    EXPECT_EQ(app.flasherSink().QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ProgressTexts, DataItemNameOfASettingsMessage) {
    struct Case {
        const char* message;
        std::optional<std::string> name;
    };
    // No value means that the message does not begin with the exact prefix, case included. An
    // empty name means that the prefix matched but no comma follows the name, or nothing stands
    // before it. The prefix has 37 characters and the name starts at index 38, up to the first
    // comma.
    const Case cases[] = {
        {"Starting to backup/restore data item: Profiles, 3 of 9", "Profiles"},
        {"Starting to backup/restore data item: Profiles", ""},
        {"Starting to backup/restore data item:", ""},
        {"Starting to backup/restore data item:,", ""},
        {"Starting to backup/restore data item: ,", ""},
        {"Starting to backup/restore data item: a,b,c", "a"},
        // The name starts one character after the prefix, whatever it is.
        {"Starting to backup/restore data item:XProfiles,", "Profiles"},
        // A comma inside the first 38 characters gives an empty name.
        {"Starting to backup/restore data item: x", ""},
        {" Starting to backup/restore data item: Profiles, 1", std::nullopt},
        {"starting to backup/restore data item: Profiles, 1", std::nullopt},
        {"Data item restored", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsProgressItem(c.message), c.name) << c.message;
}

TEST(ProgressTexts, ClipsBeyondWidthMinusTwo) {
    // Text length first, then console width: 78 just fits into 80 - 2. A width of 2 leaves room
    // for nothing, so a single character is already too long.
    EXPECT_FALSE(needsClipping(78, 80));
    EXPECT_TRUE(needsClipping(79, 80));
    EXPECT_TRUE(needsClipping(1, 2));
    EXPECT_FALSE(needsClipping(0, 2));
}

} // namespace
} // namespace quarn
