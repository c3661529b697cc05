#include "productapi/ByteArray.h"
#include "productapi/ComCall.h"
#include "productapi/Events.h"

#include <gtest/gtest.h>

#include <ProductApi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quarn {
namespace {

// A product label whose calls fail with a chosen code, with or without
// error information.
class FailingLabel final : public IProductLabel, public ISupportErrorInfo {
  public:
    FailingLabel(HRESULT code, const wchar_t* description)
        : code_(code), description_(description) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IProductLabel)
            *out = static_cast<IProductLabel*>(this);
        else if (iid == IID_ISupportErrorInfo && description_)
            *out = static_cast<ISupportErrorInfo*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == IID_IProductLabel ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_ProductType(BSTR* type) override {
        *type = SysAllocString(L"RM-1");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ProductId(BSTR*) override {
        if (description_) {
            ComPtr<ICreateErrorInfo> create;
            CreateErrorInfo(create.put());
            create->SetDescription(const_cast<LPOLESTR>(description_));
            auto info = queryInterface<IErrorInfo>(create);
            SetErrorInfo(0, info.get());
        }
        return code_;
    }

  private:
    HRESULT code_;
    const wchar_t* description_;
};

TEST(ComPlumbing, FailureCarriesTheComponentsDescription) {
    FailingLabel label(E_FAIL, L"Connection lost");
    auto ref = ComPtr<IProductLabel>::share(&label);
    EXPECT_EQ(get(ref, &IProductLabel::get_ProductType), "RM-1");
    try {
        get(ref, &IProductLabel::get_ProductId);
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.code(), E_FAIL);
        EXPECT_EQ(comErrorText(e), "Connection lost (0x80004005)");
    }
}

TEST(ComPlumbing, FailureWithoutErrorInformationHasAnEmptyDescription) {
    FailingLabel label(E_OUTOFMEMORY, nullptr);
    auto ref = ComPtr<IProductLabel>::share(&label);
    try {
        get(ref, &IProductLabel::get_ProductId);
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(comErrorText(e), " (0x8007000E)");
    }
}

TEST(ComPlumbing, RefusedQueryGivesAnEmptyReferenceThatFailsOnUse) {
    FailingLabel label(E_FAIL, nullptr);
    auto identity = queryInterface<IProductIdentity>(ComPtr<IProductLabel>::share(&label));
    EXPECT_FALSE(identity);
    try {
        get(identity, &IProductIdentity::get_FirstSchemeSupported);
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(comErrorText(e), " (0x80004003)");
    }
}

TEST(ComPlumbing, TextsRoundTripThroughTheAnsiCodePage) {
    EXPECT_EQ(toNarrow(toWide("Flashing phone (42%)")), "Flashing phone (42%)");
    EXPECT_EQ(toNarrow(Bstr()), "");
    EXPECT_EQ(toBstr("").view().size(), 0u);
}

TEST(ComPlumbing, FileAsByteArray) {
    auto path = (std::filesystem::temp_directory_path() / "quarn-bytes.bin").string();
    for (std::string content : {std::string(), std::string("\x00\xff\x10", 3)}) {
        std::ofstream(path, std::ios::binary) << content;
        Variant array = readFileAsByteArray(path);
        EXPECT_EQ(array.get().vt, VT_ARRAY | VT_UI1);
        auto bytes = byteArrayElements(array.get());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    }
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
