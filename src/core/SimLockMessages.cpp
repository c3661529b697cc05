#include "core/SimLockMessages.h"

#include "core/ErrorCode.h"
#include "core/SimLockHex.h"

namespace quarn {

namespace {

std::string_view part(std::string_view text, std::size_t from, std::size_t count) {
    return from < text.size() ? text.substr(from, count) : std::string_view();
}

// Bytes 0 to 9 with byte 4 first set to 0x01; the real length is set last.
void appendHeader(MessageLayout& m, std::uint8_t sequenceNumber, std::uint8_t kind) {
    m.insert(m.end(), {{0, 0x00},
                       {1, 0x00},
                       {2, 0x10},
                       {3, 0x53},
                       {4, 0x01},
                       {6, 0x00},
                       {7, 0x01},
                       {8, sequenceNumber},
                       {9, kind}});
}

void appendLength(MessageLayout& m, std::size_t length) {
    m.push_back({4, static_cast<std::uint8_t>(length >> 8)});
    m.push_back({5, static_cast<std::uint8_t>(length)});
}

void appendBytes(MessageLayout& m, std::int32_t index, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        m.push_back({index++, b});
}

// An 8-byte key area: the key part, or zeros on chunks before the last.
void appendKeyArea(MessageLayout& m, std::int32_t index, const std::vector<std::uint8_t>& key,
                   bool withKey) {
    for (std::size_t i = 0; i < 8; ++i)
        m.push_back({index + static_cast<std::int32_t>(i),
                     withKey && i < key.size() ? key[i] : std::uint8_t{0}});
}

} // namespace

KaloProgData splitKaloProgData(std::string_view progData) {
    return {hexToBytes(part(progData, 0, 16)), hexToBytes(part(progData, 16, 16)),
            hexToBytes(part(progData, 32, 16)),
            hexToBytes(part(progData, 48, std::string_view::npos))};
}

MessageLayout kaloPlusMessage(std::uint8_t sequenceNumber, std::span<const std::uint8_t> data) {
    MessageLayout m;
    m.reserve(data.size() + 11);
    appendHeader(m, sequenceNumber, 0x1C);
    appendBytes(m, 10, data);
    appendLength(m, data.size() + 2);
    return m;
}

MessageLayout kaloMessage(std::uint8_t sequenceNumber, std::span<const std::uint8_t> chunk,
                          bool lastChunk, const KaloProgData& keys) {
    MessageLayout m;
    m.reserve(chunk.size() + 39);
    appendHeader(m, sequenceNumber, 0x0E);
    m.push_back({11, 0xFF});
    m.push_back({10, static_cast<std::uint8_t>(lastChunk ? 0x0F : 0x10)});
    appendKeyArea(m, 12, keys.key2, lastChunk);
    appendKeyArea(m, 20, keys.key1, lastChunk);
    appendKeyArea(m, 28, keys.key3, lastChunk);
    m.push_back({36, static_cast<std::uint8_t>(chunk.size() >> 8)});
    m.push_back({37, static_cast<std::uint8_t>(chunk.size())});
    appendBytes(m, 38, chunk);
    appendLength(m, chunk.size() + 30);
    return m;
}

namespace {

ExitCode commonReplyError(std::uint8_t replyStatus) {
    switch (replyStatus) {
    case 0:
        return kSuccess;
    case 1:
        return kSimLockNotOk;
    case 2:
        return kSimLockFail;
    case 7:
        return kSimLockNotAllowed;
    default:
        return kSimLockUnknownAnswer;
    }
}

} // namespace

ExitCode kaloPlusReplyError(std::uint8_t replyStatus) {
    switch (replyStatus) {
    case 0x13:
        return kSimLockImeiFailure;
    case 0x14:
        return kSimLockSignatureFailure;
    case 0x15:
        return kSimLockPublicKeyFailure;
    case 0x16:
        return kSimLockHwSignatureFailure;
    default:
        return commonReplyError(replyStatus);
    }
}

ExitCode kaloReplyError(std::uint8_t replyStatus) {
    return commonReplyError(replyStatus);
}

} // namespace quarn
