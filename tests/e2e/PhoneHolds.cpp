/*
 * Holds phones by way of files: the profile names one file per phone, the waits look for these
 * files to appear, and a release deletes them.
 */
#include "PhoneHolds.h"

#include <windows.h>

namespace quarn::e2e {

namespace {

constexpr unsigned long kWaitMs = 60000;

} // namespace

// Only a reference to the folder is kept, so the TempDir must outlive this object.
PhoneHolds::PhoneHolds(const TempDir& folder, int phones, std::string call)
    : folder_(folder), phones_(phones), call_(std::move(call)) {}

std::string PhoneHolds::profile() const {
    std::string lines;
    for (int phone = 1; phone <= phones_; ++phone)
        lines += "device." + std::to_string(phone) + ".hold." + call_ + " = " + file(phone) + "\n";
    return lines;
}

std::string PhoneHolds::file(int phone) const {
    return folder_.file("held" + std::to_string(phone) + ".txt");
}

bool PhoneHolds::waitForAll() const {
    // The phones are waited for in turn, each with a limit of its own: three phones may take up to
    // 180 seconds.
    for (int phone = 1; phone <= phones_; ++phone)
        if (!waitFor(phone))
            return false;
    return true;
}

bool PhoneHolds::waitFor(int phone) const {
    return waitForFile(file(phone), kWaitMs);
}

void PhoneHolds::release(int phone) const {
    DeleteFileA(file(phone).c_str());
}

void PhoneHolds::releaseAll() const {
    for (int phone = 1; phone <= phones_; ++phone)
        release(phone);
}

} // namespace quarn::e2e
