/*
 * Defines the DLL's two counters once, so that all callers share the same atomics.
 */
#include "common/ComObject.h"

namespace sim {

std::atomic<long>& moduleReferences() {
    static std::atomic<long> count{0};
    return count;
}

std::atomic<long>& pendingWork() {
    static std::atomic<long> count{0};
    return count;
}

} // namespace sim
