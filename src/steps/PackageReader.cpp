#include "steps/PackageReader.h"

#include "core/ErrorCode.h"
#include "core/FileSubType.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "productapi/ComCall.h"
#include "steps/VariantScreen.h"

#include <windows.h>

namespace quarn {

namespace {

ComPtr<IVariantPackage> variantPackage(const ComPtr<IProduct>& product) {
    auto data = getAs<IProductData>(product, &IProduct::get_DataServices);
    return get(data, &IProductData::get_VariantPackage);
}

} // namespace

ComPtr<IPackageContents> loadedPackageContents(const ComPtr<IProduct>& product) {
    return get(variantPackage(product), &IVariantPackage::get_Contents);
}

std::wstring packageFolder(const ComPtr<IPackageContents>& contents, VariantScreen& screen) {
    Bstr folder;
    call(contents, &IPackageContents::get_Folder, folder.put());
    if (folder.isNull())
        screen.fail(kNoPackageFolder, kNoPackageFolderText);
    return std::wstring(folder.view());
}

std::wstring mainImagePath(const ComPtr<IProduct>& product, VariantScreen& screen) {
    auto contents = loadedPackageContents(product);
    const std::wstring folder = packageFolder(contents, screen);
    auto documents = get(contents, &IPackageContents::get_Documents);
    auto configuration = get(documents, &IPackageDocuments::get_Configuration);
    // The folder text is used as it comes, without a separator added.
    return folder + getWide(configuration, &IXmlNode::GetText, kMainImageNameXPath);
}

std::wstring simLockFilePathOf(const ComPtr<IProduct>& product, VariantScreen& screen) {
    auto contents = loadedPackageContents(product);
    const std::wstring folder = packageFolder(contents, screen);
    auto packingList =
        get(get(contents, &IPackageContents::get_Documents), &IPackageDocuments::get_PackingList);
    // The folder text already ends in a separator; none is added.
    return folder + getWide(packingList, &IXmlNode::GetText, kSimLockFileXPath);
}

// A package's path goes on as narrow text (to the log, to the Product API,
// to the SIM lock data reader), where a best fit would make a look-alike of
// a name the code page cannot carry: another file, or none. It is refused.
std::string packagePathInCodePage(const std::wstring& path, VariantScreen& screen) {
    if (auto exact = ansiFromWide(path))
        return *exact;
    const std::string text = "The file " + shownInCodePage(path) +
                             " of the package holds characters that the system code page cannot "
                             "represent.";
    screen.fail(ErrorCode(kNotInCodePage, text), text);
}

void loadVariantPackage(const ComPtr<IProduct>& product, const std::string& vplPath) {
    auto loader = queryInterface<IVariantPackageLoader>(variantPackage(product));
    call(loader, &IVariantPackageLoader::Load, vplPath);
}

std::uint8_t readFirstImageByte(const ComPtr<IProduct>& product, VariantScreen& screen) {
    std::wstring imagePath;
    try {
        imagePath = mainImagePath(product, screen);
    } catch (const ComError&) {
        // The generation stays unknown (0); the SIM lock step refuses it.
        return 0;
    }
    return firstByteOfFile(imagePath);
}

std::string readSwVersion(const ComPtr<IProduct>& product) {
    auto documents = get(loadedPackageContents(product), &IPackageContents::get_Documents);
    auto packingList = get(documents, &IPackageDocuments::get_PackingList);
    return get(packingList, &IXmlNode::GetText, kSwVersionXPath);
}

FlashFileEntry readFlashFileEntry(const ComPtr<IXmlNode>& node) {
    // Each field on its own: a failing query only leaves its field at the
    // default, and a file without a name is left out of the list.
    FlashFileEntry entry;
    try {
        entry.name = getWide(node, &IXmlNode::GetText, L"Name");
    } catch (const ComError&) {
        entry.included = false;
    }
    try {
        entry.parameters = get(node, &IXmlNode::GetText, L"Parameters");
    } catch (const ComError&) {
    }
    try {
        entry.extract = get(node, &IXmlNode::GetBool, L"Extract");
    } catch (const ComError&) {
    }
    try {
        entry.fileType = classifyFileSubType(get(node, &IXmlNode::GetText, L"FileSubType"));
    } catch (const ComError&) {
    }
    return entry;
}

FlashFileEntry refurbishFileEntry(const ComPtr<IXmlNode>& node, bool skipMemoryCardContent) {
    FlashFileEntry entry = readFlashFileEntry(node);
    if (entry.fileType == kFileTypeMemoryCardContent && skipMemoryCardContent)
        entry.included = false;
    return entry;
}

} // namespace quarn
