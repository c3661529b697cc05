// The item search of the certification-status edit, without a loaded
// Product API: an edit that goes on past the search fails
// with E_POINTER at its first Product API call, so the outcome shows whether
// the edit was attempted.

#include "output/LogFile.h"
#include "output/StatusConsole.h"
#include "productapi/ComError.h"
#include "steps/CertificationStatus.h"
#include "steps/VariantScreen.h"
#include "steps_fake_com.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarn {
namespace {

using test::FakeItems;
using test::ItemData;

// A screen on a log without a file and the standard output, and no product.
struct NoProductApi {
    LogFile log;
    StatusConsole console{log};
    VariantScreen screen{log, console};
    ComPtr<IProduct> product;

    void clearRdCertificationStatus(const ComPtr<IDataItems>& items, const std::string& sprPath) {
        quarn::clearRdCertificationStatus(product, screen, items, sprPath);
    }
};

struct SearchCase {
    const char* what;
    std::vector<ItemData> items;
    bool editAttempted;
    std::vector<LONG> itemsAsked;
};

TEST(CertificationStatusEdit, EditsOnlyWhenTheVerifierItemIsThere) {
    const ItemData verifier{L"RdCertificationVerifier", L"2"};
    const ItemData other{L"SwVersionVerifier", L"1"};
    const SearchCase cases[] = {
        {"no items", {}, false, {}},
        {"other items only", {other, other}, false, {1, 2}},
        {"name differs in case", {{L"rdcertificationverifier", L"2"}}, false, {1}},
        {"name with a suffix", {{L"RdCertificationVerifierX", L"2"}}, false, {1}},
        {"verifier second", {other, verifier, other}, true, {1, 2}},
        {"verifier first", {verifier, verifier}, true, {1}},
    };
    for (const SearchCase& c : cases) {
        NoProductApi app;
        auto* fake = new FakeItems(c.items);
        const ComPtr<IDataItems> items = ComPtr<IDataItems>::attach(fake);
        if (c.editAttempted) {
            try {
                app.clearRdCertificationStatus(items, "C:\\out\\KV31_AB12.spr");
                ADD_FAILURE() << c.what << ": the edit did not fail without a Product API";
            } catch (const ComError& error) {
                EXPECT_EQ(error.code(), E_POINTER) << c.what;
            }
        } else {
            EXPECT_NO_THROW(app.clearRdCertificationStatus(items, "C:\\out\\KV31_AB12.spr"))
                << c.what;
        }
        EXPECT_EQ(fake->requested, c.itemsAsked) << c.what;
    }
}

TEST(CertificationStatusEdit, FailedItemQueryPassesUnchanged) {
    NoProductApi app;
    // Item 2 does not exist although the count says 3: the query fails.
    class ShortItems final : public test::FakeObject<IDataItems> {
      public:
        HRESULT STDMETHODCALLTYPE get_Count(LONG* v) override {
            *v = 3;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Item(LONG index, IDataItem** v) override {
            if (index != 1)
                return E_INVALIDARG;
            *v = new test::FakeItem({L"SwVersionVerifier", L"1"});
            return S_OK;
        }
    };
    const ComPtr<IDataItems> items = ComPtr<IDataItems>::attach(new ShortItems);
    try {
        app.clearRdCertificationStatus(items, "C:\\out\\KV31_AB12.spr");
        ADD_FAILURE() << "no failure";
    } catch (const ComError& error) {
        EXPECT_EQ(error.code(), E_INVALIDARG);
    }
}

} // namespace
} // namespace quarn
