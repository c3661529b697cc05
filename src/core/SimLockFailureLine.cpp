#include "core/SimLockFailureLine.h"

namespace quarn {

std::string simLockFailureLine(int code) {
    const std::string failed = "Failed to write SIM lock";
    switch (code) {
    case 19:
        return failed + " (Inner cause: NOT OK).";
    case 20:
        return failed + " (Inner cause: NOT ALLOWED).";
    case 21:
        return failed + " (Inner cause: FAIL).";
    case 22:
        return failed + " (Inner cause: IMEI FAILURE).";
    case 23:
        return failed + " (Inner cause: SIGNATURE FAILURE).";
    case 24:
        return failed + " (Inner cause: PUBLIC KEY FAILURE).";
    case 25:
        return failed + " (Inner cause: HW SIGNATURE FAILURE).";
    case 27:
        return failed + " (Inner cause: UNKNOWN).";
    case 29:
        return failed + " (Phone IMEI number does not match SIM lock data).";
    case 30:
        return failed + " (SIM lock data was empty).";
    case 31:
        return failed + " (Cyclic redundancy check failed).";
    default:
        return failed + ".";
    }
}

} // namespace quarn
