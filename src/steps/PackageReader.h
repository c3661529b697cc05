#pragma once

#include "productapi/ComPtr.h"

#include <ProductApi.h>

#include <cstdint>
#include <string>

namespace quarn {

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

// The path of the loaded package's main image (FileIndex '1'): the package
// folder directly followed by its name, as the Product API gives them (the
// code page may not carry them). Raises ComError.
std::wstring mainImagePath(const ComPtr<IProduct>& product);

// The SIM lock file that the loaded package names: the package folder
// directly followed by the name in its packing list, as the Product API gives
// them. Raises ComError.
std::wstring simLockFilePathOf(const ComPtr<IProduct>& product);

} // namespace quarn
