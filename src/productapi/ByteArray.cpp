/*
 * Copies bytes into SAFEARRAYs held by a Variant and back out again. The makers share makeArray,
 * which reports a failure as a VT_ERROR value instead of throwing. readFileAsByteArray raises
 * ComError for a file error but can still return such a value, while byteArrayElements always
 * raises.
 */
#include "productapi/ByteArray.h"

#include "productapi/ComError.h"
#include "productapi/TextConversion.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quarn {

namespace {

// `size` is both the element count and the number of bytes copied, so `type` must be a one-byte
// element type.
Variant makeArray(VARTYPE type, const void* data, size_t size) {
    Variant result;
    VARIANT* v = result.put();
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(size));
    if (!array) {
        v->vt = VT_ERROR;
        v->scode = E_OUTOFMEMORY;
        return result;
    }
    // Empty input skips the copy, since its data pointer may be null, and still gives a valid
    // array of no elements.
    if (size) {
        void* elements = nullptr;
        HRESULT hr = SafeArrayAccessData(array, &elements);
        if (FAILED(hr)) {
            // The variant does not hold the array yet, so it has to be destroyed here.
            SafeArrayDestroy(array);
            v->vt = VT_ERROR;
            v->scode = hr;
            return result;
        }
        std::memcpy(elements, data, size);
        SafeArrayUnaccessData(array);
    }
    v->vt = VT_ARRAY | type;
    v->parray = array;
    return result;
}

} // namespace

Variant makeByteArray(std::span<const std::uint8_t> bytes) {
    return makeArray(VT_UI1, bytes.data(), bytes.size());
}

Variant makeSignedByteArray(std::span<const std::int8_t> bytes) {
    return makeArray(VT_I1, bytes.data(), bytes.size());
}

Variant readFileAsByteArray(const std::string& path) {
    std::ifstream file(std::filesystem::path(toWide(path)), std::ios::binary);
    if (!file)
        throw ComError(HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (file.bad())
        throw ComError(HRESULT_FROM_WIN32(ERROR_READ_FAULT));
    return makeByteArray(bytes);
}

std::vector<std::uint8_t> byteArrayElements(const VARIANT& array) {
    VARTYPE type = array.vt & ~VT_ARRAY;
    if (!(array.vt & VT_ARRAY) || (type != VT_UI1 && type != VT_I1) || !array.parray ||
        SafeArrayGetDim(array.parray) != 1)
        throw ComError(E_INVALIDARG);
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array.parray, 1, &lower);
    SafeArrayGetUBound(array.parray, 1, &upper);
    // Both bounds are inclusive: 0 to 3 gives 4 elements, and an empty array, 0 to -1, gives none.
    std::vector<std::uint8_t> bytes(static_cast<size_t>(upper - lower + 1));
    if (!bytes.empty()) {
        void* elements = nullptr;
        HRESULT hr = SafeArrayAccessData(array.parray, &elements);
        if (FAILED(hr))
            throw ComError(hr);
        // Signed elements keep their bit pattern: -1 comes out as 0xFF.
        std::memcpy(bytes.data(), elements, bytes.size());
        SafeArrayUnaccessData(array.parray);
    }
    return bytes;
}

} // namespace quarn
