#pragma once

#include "productapi/ComPtr.h"

#include <ProductApi.h>

namespace quarn {

// XPath expressions on the documents of a loaded variant package.
inline constexpr const wchar_t* kMainImageNameXPath =
    L"/VariantConfiguration/Variant/FileList/File[FileIndex='1']/Name";
inline constexpr const wchar_t* kRefurbishFilesXPath =
    L"/VariantConfiguration/Variant/FileList/File[UseCases/UseCase='Refurbish' and "
    L"FileIndex!='1']";
inline constexpr const wchar_t* kSwVersionXPath = L"/VariantPackingList/Variant/SwVersion";

// The contents of the package that the Product API has loaded: its folder and
// its documents. Raises ComError when the Product API cannot give them.
ComPtr<IPackageContents> loadedPackageContents(const ComPtr<IProduct>& product);

} // namespace quarn
