#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Checks a raw SIM lock message as the simulated KALO/KALO+ phone does.
// `previousSequence` is the sequence number of the previous message (0: none).
// Returns the reason when the message is malformed, else an empty text.
std::string checkSimLockMessage(const std::vector<std::uint8_t>& message, int previousSequence);

// The phone's reply to `message`: its first ten bytes with the length field
// set for an eleven-byte message, and the status at index 10.
std::vector<std::uint8_t> replyTo(const std::vector<std::uint8_t>& message, std::uint8_t status);

} // namespace sim
