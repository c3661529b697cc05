#pragma once

#include "productapi/Variant.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarn {

// A VARIANT of type VT_ARRAY | VT_UI1 holding `bytes` (lower bound 0, one
// element per byte). A failure to build it gives a VT_ERROR variant with the HRESULT.
Variant makeByteArray(std::span<const std::uint8_t> bytes);

// A VARIANT of type VT_ARRAY | VT_I1 holding `bytes`.
Variant makeSignedByteArray(std::span<const std::int8_t> bytes);

// The whole file as a byte array variant. A file that cannot be opened or
// read raises ComError with the system error.
Variant readFileAsByteArray(const std::string& path);

// The elements of a one-dimensional VT_UI1 or VT_I1 array; raises ComError
// (E_INVALIDARG) for anything else.
std::vector<std::uint8_t> byteArrayElements(const VARIANT& array);

} // namespace quarn
