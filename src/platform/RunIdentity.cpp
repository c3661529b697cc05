/*
 * Asks the system for a fresh GUID and for the computer and user names, and gives each as narrow
 * text. The names are fetched as UTF-16 and share one UTF-8 conversion; a failed system call gives
 * an empty string.
 */
#include "platform/RunIdentity.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>

namespace quarn {

namespace {

std::string utf8FromWide(const wchar_t* text, int length) {
    if (length <= 0)
        return {};
    // The first call only measures. With an explicit length no NUL is added, so size is exactly
    // that of the text.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace

std::string newRunId() {
    GUID id{};
    if (FAILED(CoCreateGuid(&id)))
        return {};
    // Has room for 32 hex digits, 4 hyphens and the NUL, 37 characters in all.
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0],
                  id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

std::string computerNameUtf8() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length))
        return {};
    // Here the length already leaves out the NUL, unlike that of GetUserNameW.
    return utf8FromWide(name, static_cast<int>(length));
}

std::string userNameUtf8() {
    wchar_t name[257]; // UNLEN + 1
    DWORD length = 257;
    if (!GetUserNameW(name, &length) || length == 0)
        return {};
    // The length counts the terminating NUL.
    return utf8FromWide(name, static_cast<int>(length - 1));
}

} // namespace quarn
