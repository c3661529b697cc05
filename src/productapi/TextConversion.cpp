#include "productapi/TextConversion.h"

#include "productapi/ComError.h"

#include <windows.h>

#include <climits>

namespace quarn {

namespace {

[[noreturn]] void raiseLastError() {
    DWORD error = GetLastError();
    HRESULT code = error > 0 ? HRESULT_FROM_WIN32(error) : static_cast<HRESULT>(error);
    throw ComError(code == S_OK ? E_FAIL : code);
}

int checkedLength(size_t size) {
    if (size > static_cast<size_t>(INT_MAX))
        throw ComError(E_OUTOFMEMORY);
    return static_cast<int>(size);
}

} // namespace

Bstr::Bstr(std::wstring_view text)
    : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (!b_)
        throw ComError(E_OUTOFMEMORY);
}

std::wstring toWide(std::string_view narrow) {
    if (narrow.empty())
        return {};
    int size = checkedLength(narrow.size());
    int count = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
    if (count <= 0)
        raiseLastError();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, wide.data(), count) != count)
        raiseLastError();
    return wide;
}

std::string toNarrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    int size = checkedLength(wide.size());
    int count = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        raiseLastError();
    std::string narrow(static_cast<size_t>(count), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), count, nullptr, nullptr) !=
        count)
        raiseLastError();
    return narrow;
}

Bstr toBstr(std::string_view narrow) {
    return Bstr(toWide(narrow));
}

std::string toNarrow(const Bstr& text) {
    return toNarrow(text.view());
}

} // namespace quarn
