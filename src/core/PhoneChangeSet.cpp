/*
 * Converts sets of phone changes to keys and to readable text, and keys back to sets. One table
 * drives both directions, so its row order, not the order of setting, decides the order of the
 * output.
 */
#include "core/PhoneChangeSet.h"

#include <array>

namespace quarn {

namespace {

struct ChangeNames {
    PhoneChange change;
    const char* key;
    const char* text;
};

// Each PhoneChange needs a row: one without it would be left out of keys() and phoneChangesText,
// and fromKeys would refuse its key.
constexpr std::array<ChangeNames, 5> kChanges{{
    // In the order in which they are put back.
    {PhoneChange::rdCertificate, "rd_certificate", "the R&D certificate"},
    {PhoneChange::flashMode, "flash_mode", "flash mode"},
    {PhoneChange::poweredDown, "powered_down", "the power-down"},
    {PhoneChange::flasher, "flasher", "the flash session"},
    {PhoneChange::sharing, "sharing", "connection sharing"},
}};

} // namespace

PhoneChangeSet PhoneChangeSet::undoable() const {
    PhoneChangeSet undoable;
    for (PhoneChange change :
         {PhoneChange::flashMode, PhoneChange::rdCertificate, PhoneChange::poweredDown})
        undoable.set(change, has(change));
    return undoable;
}

std::vector<std::string> PhoneChangeSet::keys() const {
    std::vector<std::string> keys;
    for (const ChangeNames& names : kChanges)
        if (has(names.change))
            keys.push_back(names.key);
    return keys;
}

// One unknown key voids the whole set, while a repeated key changes nothing and an empty list
// gives an empty set. "flash_mode", "rd_certificate" sets bits 2 and 4, and keys() then returns
// "rd_certificate" first.
std::optional<PhoneChangeSet> PhoneChangeSet::fromKeys(const std::vector<std::string>& keys) {
    PhoneChangeSet changes;
    for (const std::string& key : keys) {
        bool known = false;
        for (const ChangeNames& names : kChanges)
            if (key == names.key) {
                changes.set(names.change);
                known = true;
            }
        if (!known)
            return std::nullopt;
    }
    return changes;
}

std::string phoneChangeKey(PhoneChange change) {
    for (const ChangeNames& names : kChanges)
        if (names.change == change)
            return names.key;
    return {};
}

std::string phoneChangesText(const PhoneChangeSet& changes) {
    std::string text;
    for (const ChangeNames& names : kChanges)
        if (changes.has(names.change))
            text += (text.empty() ? "" : ", ") + std::string(names.text);
    return text.empty() ? "nothing" : text;
}

} // namespace quarn
