#pragma once

// How a station's console shows its phones in a console window: one row a
// phone while they fit, each row holding the phone's step and failure
// whatever the width; when they do not fit, a compact row for the busy and
// failed phones first and a last row that counts the rest.

#include <cstddef>
#include <string>
#include <vector>

namespace quarn {

enum class PhoneState {
    starting, // its process is starting
    busy,     // running a package, stopping or being put back
    failed,   // its last package failed
    left,     // taken out of the station by a failure
    idle,     // between packages, or nothing more to do
    ended,    // its process ended in order
};

struct PhoneRowSource {
    std::size_t number = 0; // 1-based, the line of the list
    std::string connection; // as shown: "USB DEVICE_INDEX:2"
    std::string text;       // its status: "NAME (i/n) : STEP", or a text of its own
    PhoneState state = PhoneState::starting;
};

// A row of the block: the phone it shows (0 for the row that counts the
// rest), and its text in two parts: the name in front ("Phone 2 USB
// DEVICE_INDEX:2 : ") and the phone's text, which carries the colour.
struct StationRow {
    std::size_t phone = 0;
    std::string name;
    std::string text;
};

// One phone's row, at most `width` characters: "Phone N CONNECTION : TEXT";
// when that does not fit (or `compact`), "Phone N : TEXT"; when that does not
// fit either, the package's name in the label is shortened ("KV31_EU_V.. (4/9)
// : Flashing phone (50%)"), then left out, so that the step and a failure
// stay; only then is the end cut.
StationRow phoneRow(const PhoneRowSource& phone, std::size_t width, bool compact);

// The rows of the block for `phones` (in the list's order) in at most
// `maxRows` rows of `width` characters: every phone in its order while they
// fit; else compact rows, the busy, failed and left phones first (each group
// in the list's order), then the others, and a last row that counts those
// left out by state ("... 12 more phones: 3 busy, 9 idle").
std::vector<StationRow> stationRows(const std::vector<PhoneRowSource>& phones, std::size_t width,
                                    std::size_t maxRows);

} // namespace quarn
