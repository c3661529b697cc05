#include "steps/CertificationStatus.h"

#include "productapi/ComCall.h"
#include "productapi/ComError.h"
#include "simlock/XmlStreamEdit.h"
#include "steps/VariantScreen.h"

#include <optional>

namespace quarn {

namespace {

constexpr const char* kVerifierItem = "RdCertificationVerifier";
constexpr const char* kStatusPath = "/SettingsData/RdCertificationVerifier/RdCertificationStatus";
// The mode that asks the Product API for a storage opened for reading and writing.
constexpr LONG kStorageReadWrite = 2;

// The version of the first item named `name` (case-sensitive), if any.
std::optional<std::string> itemVersion(const ComPtr<IDataItems>& items, const std::string& name) {
    const LONG count = get(items, &IDataItems::get_Count);
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IDataItem> item = get(items, &IDataItems::Item, i);
        if (get(item, &IDataItem::get_Name) == name)
            return get(item, &IDataItem::get_Version);
    }
    return std::nullopt;
}

} // namespace

void clearRdCertificationStatus(const ComPtr<IProduct>& product, VariantScreen& screen,
                                const ComPtr<IDataItems>& items, const std::string& sprPath) {
    const std::optional<std::string> version = itemVersion(items, kVerifierItem);
    if (!version)
        return;
    try {
        const std::string streamName = std::string(kVerifierItem) + "_v" + *version + ".xml";
        ComPtr<IProductData> data = getAs<IProductData>(product, &IProduct::get_DataServices);
        ComPtr<IStorageAccess> access = get(data, &IProductData::get_StorageAccess);
        ComPtr<IStorage> storage = queryInterface<IStorage>(
            get(access, &IStorageAccess::OpenStorage, sprPath, kStorageReadWrite));
        setXmlNodeTextInStorage(storage, streamName, kStatusPath, "False");
    } catch (const ComError&) {
        screen.error("RdCertificationVerifier modification failed.");
        throw;
    }
}

} // namespace quarn
