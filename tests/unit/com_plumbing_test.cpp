/*
 * Tests how COM results and failures reach C++ code, using a label object that lives on the test's
 * stack. Calls go through get() on a reference, which hands back the converted value or throws a
 * ComError, and comErrorText turns that error into text. A failing label leaves its description in
 * the thread's COM error object just before it returns its code. The remaining tests cover text
 * conversion, reading a file into a byte array, and the codes that adviseEvents returns when it
 * cannot connect.
 */
#include "productapi/ByteArray.h"
#include "productapi/ComCall.h"
#include "productapi/Events.h"

#include "ComObject.h"

#include <gtest/gtest.h>

#include <ProductApi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quarn {
namespace {

// A product label whose calls fail with a chosen code, with or without
// error information.
class FailingLabel final : public test::ComObject<IProductLabel, ISupportErrorInfo> {
  public:
    FailingLabel(HRESULT code, const wchar_t* description)
        : ComObject(test::Lifetime::Stack), code_(code), description_(description) {}

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == IID_IProductLabel ? S_OK : S_FALSE;
    }
    // Succeeds whatever code_ is, so one label serves both outcomes. The string passes to the
    // caller, who frees it.
    HRESULT STDMETHODCALLTYPE get_ProductType(BSTR* type) override {
        *type = SysAllocString(L"RM-1");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ProductId(BSTR*) override {
        if (description_) {
            ComPtr<ICreateErrorInfo> create;
            CreateErrorInfo(create.put());
            create->SetDescription(const_cast<LPOLESTR>(description_));
            // SetErrorInfo takes the reading interface, so the object just filled in is queried
            // for it.
            auto info = queryInterface<IErrorInfo>(create);
            SetErrorInfo(0, info.get());
        }
        return code_;
    }

  private:
    // Error information is offered only where there is some.
    bool answers(REFIID iid) const override { return iid != IID_ISupportErrorInfo || description_; }

    HRESULT code_;
    // Borrowed, not copied. Null means that no error object is set and that ISupportErrorInfo is
    // refused.
    const wchar_t* description_;
};

TEST(ComPlumbing, SuccessfulCallGivesItsValue) {
    // Declared before the reference, so that it outlives it.
    FailingLabel label(E_FAIL, L"Connection lost");
    auto ref = ComPtr<IProductLabel>::share(&label);
    EXPECT_EQ(get(ref, &IProductLabel::get_ProductType), "RM-1");
}

// A failed call raises a ComError with its code and the component's
// description; without error information the description is empty; a refused
// query gives an empty reference whose use fails with E_POINTER.
TEST(ComPlumbing, FailureCarriesItsCodeAndTheComponentsDescription) {
    struct Case {
        const char* name;
        HRESULT code;
        const wchar_t* description;
        bool refusedQuery; // the call goes through a query the label refuses
        // Differs from code in the refused query: the call never reaches the label, so its E_FAIL
        // gives way to E_POINTER.
        HRESULT raised;
        // Description, a space, then the code in brackets; an empty description leaves the leading
        // space.
        const char* text;
    };
    const Case cases[] = {
        {"with error information", E_FAIL, L"Connection lost", false, E_FAIL,
         "Connection lost (0x80004005)"},
        {"without error information", E_OUTOFMEMORY, nullptr, false, E_OUTOFMEMORY,
         " (0x8007000E)"},
        {"refused query", E_FAIL, nullptr, true, E_POINTER, " (0x80004003)"},
    };
    for (const Case& c : cases) {
        FailingLabel label(c.code, c.description);
        auto ref = ComPtr<IProductLabel>::share(&label);
        try {
            if (c.refusedQuery) {
                auto identity = queryInterface<IProductIdentity>(ref);
                EXPECT_FALSE(identity) << c.name;
                get(identity, &IProductIdentity::get_FirstSchemeSupported);
            } else {
                get(ref, &IProductLabel::get_ProductId);
            }
            // Reached only when nothing was thrown; it does not end the test, so the later cases
            // still run.
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ComError& e) {
            EXPECT_EQ(e.code(), c.raised) << c.name;
            EXPECT_EQ(comErrorText(e), c.text) << c.name;
        }
    }
}

TEST(ComPlumbing, TextsRoundTripThroughTheAnsiCodePage) {
    EXPECT_EQ(toNarrow(toWide("Flashing phone (42%)")), "Flashing phone (42%)");
    EXPECT_EQ(toNarrow(Bstr()), "");
    EXPECT_EQ(toBstr("").view().size(), 0u);
}

TEST(ComPlumbing, FileAsByteArray) {
    auto path = (std::filesystem::temp_directory_path() / "quarn-bytes.bin").string();
    // The length 3 is needed because the bytes start with a zero, which would otherwise end the
    // string at once.
    for (std::string content : {std::string(), std::string("\x00\xff\x10", 3)}) {
        // The temporary stream closes at the end of this statement, so the content is on file
        // before it is read.
        std::ofstream(path, std::ios::binary) << content;
        Variant array = readFileAsByteArray(path);
        EXPECT_EQ(array.get().vt, VT_ARRAY | VT_UI1);
        auto bytes = byteArrayElements(array.get());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    }
    // Removed first, so that the last read meets a missing file.
    std::remove(path.c_str());
    EXPECT_THROW(readFileAsByteArray(path), ComError);
}

TEST(ComPlumbing, AdviseOnAnEmptySourceIsAnInvalidArgument) {
    DWORD cookie = kNotConnected;
    EXPECT_EQ(adviseEvents(nullptr, DIID_IFlasherEvents, nullptr, cookie), E_INVALIDARG);
    FailingLabel notASource(E_FAIL, nullptr);
    EXPECT_EQ(adviseEvents(static_cast<IProductLabel*>(&notASource), DIID_IFlasherEvents, nullptr,
                           cookie),
              E_NOINTERFACE);
    // Still the mark of a sink that is not connected.
    EXPECT_EQ(cookie, 0xFEFEFEFEu);
}

} // namespace
} // namespace quarn
