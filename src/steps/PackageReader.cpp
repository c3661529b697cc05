#include "steps/PackageReader.h"

#include "core/FileSubType.h"
#include "driver/GeneratorApp.h"
#include "platform/FileHandle.h"
#include "productapi/ComCall.h"

#include <windows.h>

namespace quarn {

namespace {

ComPtr<IVariantPackage> variantPackage(const ComPtr<IProduct>& product) {
    auto data = getAs<IProductData>(product, &IProduct::get_DataServices);
    return get(data, &IProductData::get_VariantPackage);
}

} // namespace

std::uint8_t firstByteOfFile(const std::string& path) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return 0;
    std::uint8_t byte = 0;
    DWORD read = 0;
    if (!ReadFile(file.get(), &byte, 1, &read, nullptr) || read != 1)
        return 0;
    return byte;
}

ComPtr<IPackageContents> loadedPackageContents(const ComPtr<IProduct>& product) {
    return get(variantPackage(product), &IVariantPackage::get_Contents);
}

std::string mainImagePath(const ComPtr<IProduct>& product) {
    auto contents = loadedPackageContents(product);
    std::string folder = get(contents, &IPackageContents::get_Folder);
    auto documents = get(contents, &IPackageContents::get_Documents);
    auto configuration = get(documents, &IPackageDocuments::get_Configuration);
    // The folder text is used as it comes, without a separator added.
    return folder + get(configuration, &IXmlNode::GetText, kMainImageNameXPath);
}

std::string simLockFilePathOf(const ComPtr<IProduct>& product) {
    auto contents = loadedPackageContents(product);
    const std::string folder = get(contents, &IPackageContents::get_Folder);
    auto packingList =
        get(get(contents, &IPackageContents::get_Documents), &IPackageDocuments::get_PackingList);
    // The folder text already ends in a separator; none is added.
    return folder + get(packingList, &IXmlNode::GetText, kSimLockFileXPath);
}

void GeneratorApp::loadVariantPackage(const std::string& vplPath) {
    auto loader = queryInterface<IVariantPackageLoader>(variantPackage(product_));
    call(loader, &IVariantPackageLoader::Load, vplPath);
}

std::uint8_t GeneratorApp::readFirstImageByte() {
    std::string imagePath;
    try {
        imagePath = mainImagePath(product_);
    } catch (const std::exception&) {
        // The generation stays unknown (0); the SIM lock step refuses it.
        return 0;
    }
    return firstByteOfFile(imagePath);
}

void GeneratorApp::readSwVersion() {
    if (!options_.swVersionInSprName)
        return;
    auto documents = get(loadedPackageContents(product_), &IPackageContents::get_Documents);
    auto packingList = get(documents, &IPackageDocuments::get_PackingList);
    options_.vplSwVersion = get(packingList, &IXmlNode::GetText, kSwVersionXPath);
}

FlashFileEntry GeneratorApp::readFlashFileEntry(const ComPtr<IXmlNode>& node) {
    // Each field on its own: a failing query only leaves its field at the
    // default, and a file without a name is left out of the list.
    FlashFileEntry entry;
    try {
        entry.name = get(node, &IXmlNode::GetText, L"Name");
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

} // namespace quarn
