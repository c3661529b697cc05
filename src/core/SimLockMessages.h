#pragma once

// The byte layout of the phone messages that carry a SIM lock, as the list of
// byte settings in the order the message object receives them (the phone side
// may rely on that order: the length bytes come last), and the meaning of the
// phone's reply status.

#include "core/ErrorCode.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quarn {

struct ByteSetting {
    std::int32_t index;
    std::uint8_t value;
    bool operator==(const ByteSetting&) const = default;
};

using MessageLayout = std::vector<ByteSetting>;

// Most data bytes one KALO message carries.
inline constexpr std::size_t kaloChunkSize = 90;

// Most data bytes the one KALO+ message carries: its bytes are numbered, and
// its length (the total less 8) is written, in 16 bits, so the 10 header
// bytes and the data must stay within 65536 bytes. Larger data cannot be
// sent and is refused before any message is built.
inline constexpr std::size_t kaloPlusMaxDataSize = 65536 - 10;

// The three 8-byte key parts and the data of a KALO program data text.
struct KaloProgData {
    std::vector<std::uint8_t> key1; // hex characters 0 to 15
    std::vector<std::uint8_t> key2; // hex characters 16 to 31
    std::vector<std::uint8_t> key3; // hex characters 32 to 47
    std::vector<std::uint8_t> data; // hex characters 48 to the end; empty when shorter
};
KaloProgData splitKaloProgData(std::string_view progData);

// The one message of a KALO+ SIM lock.
MessageLayout kaloPlusMessage(std::uint8_t sequenceNumber, std::span<const std::uint8_t> data);

// One chunk of a KALO SIM lock; the key parts travel only in the last chunk
// (order 2, 1, 3), earlier chunks carry zeros there.
MessageLayout kaloMessage(std::uint8_t sequenceNumber, std::span<const std::uint8_t> chunk,
                          bool lastChunk, const KaloProgData& keys);

// The exit code for a reply status, kSuccess for success.
ExitCode kaloPlusReplyError(std::uint8_t replyStatus);
ExitCode kaloReplyError(std::uint8_t replyStatus);

} // namespace quarn
