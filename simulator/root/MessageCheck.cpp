/*
 * Validates raw SIM lock messages byte by byte and builds the eleven-byte answers to them. The
 * checks run from the common header to the chunk fields, and the first rule that fails gives the
 * returned text, so the order matters: the size tests must precede the indexing they cover.
 * Nothing is remembered between calls; the caller supplies the previous sequence number.
 */
#include "root/MessageCheck.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kKaloPlus = 0x1C;
constexpr std::uint8_t kKaloChunk = 0x0E;
constexpr std::uint8_t kMoreChunks = 0x10;
constexpr std::uint8_t kLastChunk = 0x0F;
constexpr size_t kHeaderSize = 10;
constexpr size_t kChunkDataStart = 38;
constexpr unsigned kMaxChunk = 90;

// Needs at + 1 to be inside the message, since operator[] does not check. Bytes 0x01 0x2C give
// 300.
unsigned bigEndian(const std::vector<std::uint8_t>& m, size_t at) {
    return static_cast<unsigned>(m[at] << 8 | m[at + 1]);
}

} // namespace

std::string checkSimLockMessage(const std::vector<std::uint8_t>& m, int previousSequence) {
    if (m.size() < kHeaderSize + 1)
        return "message too short";
    if (m[0] != 0x00 || m[1] != 0x00 || m[2] != 0x10 || m[3] != 0x53)
        return "bad header bytes 0-3";
    if (bigEndian(m, 4) != m.size() - 8)
        return "length field is not the total length - 8";
    if (m[6] != 0x00 || m[7] != 0x01)
        return "bad bytes 6-7";
    // After 5 comes 6, and after 255 the mask wraps to 0. The number 1 is accepted at any point.
    int expected = previousSequence == 0 ? 1 : (previousSequence + 1) & 0xFF;
    if (m[8] != 1 && m[8] != expected)
        return "sequence number " + std::to_string(m[8]) + " where " + std::to_string(expected) +
               " was expected";
    if (m[9] == kKaloPlus)
        return {};
    if (m[9] != kKaloChunk)
        return "unknown message type";
    if (m.size() < kChunkDataStart + 1)
        return "chunk message too short";
    if (m[10] != kMoreChunks && m[10] != kLastChunk)
        return "bad chunk marker at byte 10";
    if (m[11] != 0xFF)
        return "byte 11 is not 0xFF";
    unsigned c = bigEndian(m, 36);
    // A last chunk with 20 data bytes is exactly 58 bytes long, with 50 in its length field.
    if (c == 0 || c > kMaxChunk || m.size() != kChunkDataStart + c)
        return "bad chunk length";
    if (m[10] == kMoreChunks) {
        if (c != kMaxChunk)
            return "a chunk followed by more must hold 90 bytes";
        if (!std::all_of(m.begin() + 12, m.begin() + 36, [](std::uint8_t b) { return b == 0; }))
            return "key parts on a chunk that is not the last";
    }
    return {};
}

std::vector<std::uint8_t> replyTo(const std::vector<std::uint8_t>& message, std::uint8_t status) {
    std::vector<std::uint8_t> reply(11, 0);
    // A message shorter than ten bytes is copied as far as it goes; the rest stays zero.
    std::copy_n(message.begin(), std::min<size_t>(message.size(), kHeaderSize), reply.begin());
    reply[4] = 0;
    reply[5] = static_cast<std::uint8_t>(reply.size() - 8);
    reply[10] = status;
    return reply;
}

} // namespace sim
