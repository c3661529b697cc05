#pragma once

// What a station's phone process has changed on its phone and not undone
// yet, as it tells its station. A phone process that the station ends, or
// that dies, cannot put its phone back itself: the station has another
// process open the phone and undo what was left.

#include <optional>
#include <string>
#include <vector>

namespace quarn {

enum class PhoneChange {
    flasher,       // a flash session under way
    flashMode,     // switched to flash mode by the SIM lock step
    rdCertificate, // the R&D certificate that the SIM lock step wrote
    poweredDown,   // powered down between packages
    sharing,       // connection sharing started
};

class PhoneChangeSet {
  public:
    PhoneChangeSet() = default;
    bool has(PhoneChange change) const { return (bits_ & bit(change)) != 0; }
    void set(PhoneChange change, bool on = true) {
        bits_ = on ? bits_ | bit(change) : bits_ & ~bit(change);
    }
    bool empty() const { return bits_ == 0; }
    // Both sets together; this set without those of `other`.
    PhoneChangeSet with(const PhoneChangeSet& other) const {
        return PhoneChangeSet(bits_ | other.bits_);
    }
    PhoneChangeSet without(const PhoneChangeSet& other) const {
        return PhoneChangeSet(bits_ & ~other.bits_);
    }
    // What another process can undo once the phone's own process is gone:
    // the R&D certificate, flash mode and a power-down. A flash session and
    // connection sharing belong to the process that began them and end with
    // it.
    PhoneChangeSet undoable() const;
    bool operator==(const PhoneChangeSet& other) const = default;

    // The changes in a fixed order, each as its key ("rd_certificate").
    std::vector<std::string> keys() const;
    // The set of these keys; none for an unknown key.
    static std::optional<PhoneChangeSet> fromKeys(const std::vector<std::string>& keys);

  private:
    explicit PhoneChangeSet(unsigned bits) : bits_(bits) {}
    static unsigned bit(PhoneChange change) { return 1u << static_cast<unsigned>(change); }
    unsigned bits_ = 0;
};

// "flasher", "flash_mode", "rd_certificate", "powered_down", "sharing": the
// messages' and the run report's names.
std::string phoneChangeKey(PhoneChange change);

// The changes for the console and the log, in the fixed order:
// "the R&D certificate, flash mode, the power-down"; "nothing" for none.
std::string phoneChangesText(const PhoneChangeSet& changes);

} // namespace quarn
