#pragma once

#include "common/OperationGate.h"
#include "root/Package.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class SharingServer;

// One simulated phone behind one root object: the profile, the operation gate
// (counting, failure rules, journal) and the phone's state. Every object of the
// root DLL shares it.
class Session {
  public:
    explicit Session(long firstNumber);
    ~Session();

    OperationGate& gate() { return gate_; }
    const Profile& profile() const { return gate_.profile(); }

    // Phone state, guarded by `mutex`.
    std::mutex mutex;
    bool connectionOpen = false;
    // False after a restart or power cycle until the next WaitForOnline.
    bool online = true;
    bool powered = true;
    long mode;
    long certified;
    // "QM7 TRACE_ON" was executed; certificate work needs it.
    bool traceOn = false;
    // The platform of the flash mode entered last; empty outside flash mode.
    std::string flashPlatform;
    std::shared_ptr<Package> package;
    // Message channel: the last sequence number seen in a SIM lock write, the last reply.
    int lastSequence = 0;
    std::vector<std::uint8_t> lastReply;
    std::shared_ptr<SharingServer> sharing;
    // The flasher whose flash the phone has begun and not yet finished (its
    // number, see newFlasherNumber); 0 when none is unfinished.
    long unfinishedFlashBy = 0;
    long lastFlasherNumber = 0;

    // Raise SimError unless the connection is open (and the phone online).
    void requireConnection();
    void requireOnline();
    // requireConnection() when the strict rule `rule` holds.
    void requireConnectionWhenStrict(const char* rule);
    // Raises SimError with E_INVALIDARG naming `what` when the strict rule
    // "constants" holds and `actual` is not among `allowed`.
    void requireConstant(const std::string& what, long actual, std::initializer_list<long> allowed);
    // A text of the phone's identity ("product_type", "product_id"): the
    // profile's "KEY.PACKAGE" while the package of that file name (without
    // its extension) is loaded, else "KEY", else `fallback`.
    std::string identityText(const std::string& key, const std::string& fallback);
    // The phone that a connection string names: its keys of the profile come
    // into effect, and another phone than before starts in its own mode and
    // certification.
    void selectPhone(const std::string& connection);
    // The loaded package; raises SimError when none is loaded.
    std::shared_ptr<Package> loadedPackage();

  private:
    OperationGate gate_;
};

using SessionPtr = std::shared_ptr<Session>;

} // namespace sim
