/*
 * Holds the phone state that the objects of one root share, and the checks that operations make
 * before touching it. The checks raise an error through fail instead of returning a status, so a
 * caller simply continues when they pass. Methods that read or change the guarded state lock
 * `mutex` themselves, so they must not be called with it held.
 */
#include "root/Session.h"

#include "root/SharingServer.h"

#include "common/Text.h"

namespace sim {

Session::Session(long firstNumber) : gate_(Profile::fromEnvironment(), firstNumber) {
    // Set in the body, not in the initializer list: gate_ is declared after these members, so
    // profile() cannot be used until gate_ has been built.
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

// Tests all three flags under one lock, and the order decides which message a caller sees: a
// closed connection hides a powered-down phone. Calling requireConnection() after locking would
// lock the mutex twice.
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
    // For allowed values 0 and 1 and an actual 5, the message ends in "5 (expected 0 or 1)".
    std::string expected;
    for (long value : allowed)
        expected += (expected.empty() ? "" : " or ") + std::to_string(value);
    fail("Invalid " + what + " " + std::to_string(actual) + " (expected " + expected + ")",
         E_INVALIDARG);
}

std::string Session::identityText(const std::string& key, const std::string& fallback) {
    std::shared_ptr<Package> loaded;
    {
        // Copying the pointer under the lock keeps the package alive while its path is read
        // afterwards without the lock.
        std::lock_guard lock(mutex);
        loaded = package;
    }
    const std::string phone = profile().text(key, fallback);
    if (!loaded)
        return phone;
    // A path ending in "\fw\abc.vpl" gives "abc", so "product_type" is looked up as
    // "product_type.abc" first. Without a separator, npos + 1 wraps to 0 and the whole text is
    // kept.
    std::wstring name = loaded->vplPath.substr(loaded->vplPath.find_last_of(L"\\/") + 1);
    name = name.substr(0, name.rfind(L'.'));
    return profile().text(key + "." + utf8(name), phone);
}

void Session::selectPhone(const std::string& connection) {
    if (!gate_.selectPhone(connection))
        return;
    std::lock_guard lock(mutex);
    mode = profile().number("mode", 1);
    certified = profile().number("certified", 0);
}

std::shared_ptr<Package> Session::loadedPackage() {
    std::lock_guard lock(mutex);
    if (!package)
        fail("No variant package is loaded");
    return package;
}

} // namespace sim
