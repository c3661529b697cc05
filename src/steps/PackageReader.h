#pragma once

#include "productapi/ComPtr.h"

#include <ProductApi.h>

#include <cstdint>
#include <string>

namespace quarn {

class VariantScreen;

// One flash file of the refurbish list, as read from the package.
struct FlashFileEntry {
    std::wstring name; // as the package names it; the code page may not carry it
    std::string parameters;
    VARIANT_BOOL extract = VARIANT_FALSE;
    std::int32_t fileType = 0;
    bool included = true;
};

// A file that the flashing step hands to the flasher.
struct HandedFlashFile {
    std::wstring name; // as the package names it
    std::wstring path;
};

// XPath expressions on the documents of a loaded variant package.
inline constexpr const wchar_t* kMainImageNameXPath =
    L"/VariantConfiguration/Variant/FileList/File[FileIndex='1']/Name";
inline constexpr const wchar_t* kRefurbishFilesXPath =
    L"/VariantConfiguration/Variant/FileList/File[UseCases/UseCase='Refurbish' and "
    L"FileIndex!='1']";
inline constexpr const wchar_t* kSwVersionXPath = L"/VariantPackingList/Variant/SwVersion";
inline constexpr const wchar_t* kSimLockFileXPath =
    L"/VariantPackingList/Variant/FileList/File[FileSubType='SimLock']/Name";

// The contents of the package that the Product API has loaded: its folder and
// its documents. Raises ComError when the Product API cannot give them.
ComPtr<IPackageContents> loadedPackageContents(const ComPtr<IProduct>& product);

// The folder of the loaded package, to which the names in its documents are
// relative. Raises ComError. An absent folder text would make every name a
// path relative to the working folder (or, after a separator, to the drive's
// root): it shows its error line on `screen` and raises ErrorCode 51.
std::wstring packageFolder(const ComPtr<IPackageContents>& contents, VariantScreen& screen);

// The path of the loaded package's main image (FileIndex '1'): the package
// folder directly followed by its name, as the Product API gives them (the
// code page may not carry them). Raises ComError, and ErrorCode 51 as
// packageFolder does.
std::wstring mainImagePath(const ComPtr<IProduct>& product, VariantScreen& screen);

// The SIM lock file that the loaded package names: the package folder
// directly followed by the name in its packing list, as the Product API gives
// them. Raises ComError, and ErrorCode 51 as packageFolder does.
std::wstring simLockFilePathOf(const ComPtr<IProduct>& product, VariantScreen& screen);

// Loads the package at `vplPath` into the Product API. Raises ComError.
void loadVariantPackage(const ComPtr<IProduct>& product, const std::string& vplPath);

// The first byte of the loaded package's main image, which tells the phone's
// generation; 0 (unknown) when the image cannot be found or read. Raises
// ErrorCode 51, before any file is read, when the package has no folder.
std::uint8_t readFirstImageByte(const ComPtr<IProduct>& product, VariantScreen& screen);

// The software version in the loaded package's packing list. Raises ComError.
std::string readSwVersion(const ComPtr<IProduct>& product);

// One file of the configuration's file list, each field read on its own.
FlashFileEntry readFlashFileEntry(const ComPtr<IXmlNode>& node);

// The entry of one refurbish candidate, left out when it is memory card
// content and `skipMemoryCardContent` (-smmc) says so.
FlashFileEntry refurbishFileEntry(const ComPtr<IXmlNode>& node, bool skipMemoryCardContent);

// A path built from the loaded package, in the code page exactly; one that
// the code page cannot carry shows its error line on `screen` and raises
// ErrorCode 38 naming it.
std::string packagePathInCodePage(const std::wstring& path, VariantScreen& screen);

} // namespace quarn
