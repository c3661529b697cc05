#include "root/Session.h"

#include "root/SharingServer.h"

namespace sim {

Session::Session(long firstNumber) : gate_(Profile::fromEnvironment(), firstNumber) {
    mode = profile().number("mode", 1);
    certified = profile().number("certified", 0);
}

namespace {
std::atomic<long> lastFinishedCount{0};
}

long finishedSessionCount() {
    return lastFinishedCount;
}

Session::~Session() = default;

void Session::requireConnection() {
    std::lock_guard lock(mutex);
    if (!connectionOpen)
        fail("The connection to the product is not open");
}

void Session::requireOnline() {
    std::lock_guard lock(mutex);
    if (!connectionOpen)
        fail("The connection to the product is not open");
    if (!powered)
        fail("The product is powered down");
    if (!online)
        fail("The product is not online");
}

void Session::requireConnectionWhenStrict(const char* rule) {
    if (profile().strict(rule))
        requireConnection();
}

void Session::requireConstant(const std::string& what, long actual,
                              std::initializer_list<long> allowed) {
    if (!profile().strict("constants"))
        return;
    for (long value : allowed)
        if (value == actual)
            return;
    std::string expected;
    for (long value : allowed)
        expected += (expected.empty() ? "" : " or ") + std::to_string(value);
    fail("Invalid " + what + " " + std::to_string(actual) + " (expected " + expected + ")",
         E_INVALIDARG);
}

std::shared_ptr<Package> Session::loadedPackage() {
    std::lock_guard lock(mutex);
    if (!package)
        fail("No variant package is loaded");
    return package;
}

} // namespace sim
