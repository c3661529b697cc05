#include "platform/PhoneClaim.h"

#include "core/PhoneName.h"

namespace quarn {

namespace {

std::wstring wideName(const std::string& name) {
    return std::wstring(name.begin(), name.end()); // the name is ASCII
}

} // namespace

PhoneClaim::PhoneClaim(const std::string& connection) {
    const std::wstring name = wideName(phoneClaimObjectName(connection));
    // Only the object's existence counts: no one waits on it or owns it.
    // The handle is not inherited unless lent for a start.
    SetLastError(ERROR_SUCCESS);
    HANDLE made = CreateMutexExW(nullptr, name.c_str(), 0, SYNCHRONIZE);
    const DWORD error = GetLastError();
    if (made && error != ERROR_ALREADY_EXISTS) {
        handle_ = FileHandle(made);
        return;
    }
    if (made) {
        CloseHandle(made);
        heldByAnother_ = true;
        return;
    }
    // Another user's object is there but not open to this one; or none is
    // there and none could be made.
    if (error == ERROR_ACCESS_DENIED) {
        HANDLE existing = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
        const DWORD openError = GetLastError();
        if (existing)
            CloseHandle(existing);
        if (existing || openError == ERROR_ACCESS_DENIED) {
            heldByAnother_ = true;
            return;
        }
    }
    systemError_ = error;
}

PhoneClaim::Lent::Lent(HANDLE handle) : handle_(handle) {
    if (handle_ != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

PhoneClaim::Lent::~Lent() {
    if (handle_ != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, 0);
}

} // namespace quarn
