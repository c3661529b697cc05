#include "simlock/SimLockDataFile.h"

#include "core/ErrorCode.h"
#include "core/SimLockRecordCheck.h"
#include "core/SimLockHex.h"
#include "productapi/ComCall.h"

#include <algorithm>
#include <span>

namespace quarn {

void SimLockDataFile::parseFields(std::string_view marker) {
    record_ = parseSimLockText(text_, marker);
}

void SimLockDataFile::writeToPhone(ComPtr<IMessageChannel> channel, const std::string& phoneImei) {
    channel_ = std::move(channel);
    const SimLockFields& f = record_.fields;
    if (f.imei != phoneImei)
        throw ErrorCode(kSimLockImeiMismatch);
    if (const ExitCode problem = simLockRecordProblem(record_); problem != kSuccess)
        throw ErrorCode(problem);

    ExitCode error = kSuccess;
    if (record_.kaloPlus != 0) {
        const auto status = sendKaloPlusSimLock(hexToBytes(f.progData));
        error = status ? kaloPlusReplyError(*status) : kSimLockNoData;
    } else {
        const auto status = sendKaloSimLock(splitKaloProgData(f.progData));
        error = status ? kaloReplyError(*status) : kSimLockNoData;
    }
    if (error != kSuccess)
        throw ErrorCode(error);
}

std::optional<std::uint8_t>
SimLockDataFile::sendKaloPlusSimLock(const std::vector<std::uint8_t>& data) {
    if (data.empty())
        return std::nullopt;
    ++sequenceNumber_;
    return exchange(kaloPlusMessage(sequenceNumber_, data));
}

std::optional<std::uint8_t> SimLockDataFile::sendKaloSimLock(const KaloProgData& progData) {
    const std::span<const std::uint8_t> data(progData.data);
    if (data.empty())
        return std::nullopt;
    // Replies to chunks before the last are read but not judged.
    std::uint8_t replyStatus = 0;
    for (std::size_t offset = 0; offset < data.size();) {
        const std::size_t count = std::min(kaloChunkSize, data.size() - offset);
        const bool lastChunk = offset + count == data.size();
        ++sequenceNumber_;
        replyStatus = exchange(
            kaloMessage(sequenceNumber_, data.subspan(offset, count), lastChunk, progData));
        offset += count;
    }
    return replyStatus;
}

std::uint8_t SimLockDataFile::exchange(const MessageLayout& message) {
    const ComPtr<IMessage> request = get(channel_, &IMessageChannel::Request);
    for (const ByteSetting& b : message)
        call(request, &IMessage::SetByte, static_cast<LONG>(b.index), static_cast<BYTE>(b.value));
    call(channel_, &IMessageChannel::Send, request);
    const ComPtr<IMessage> reply = get(channel_, &IMessageChannel::Response);
    return get(reply, &IMessage::GetByte, static_cast<LONG>(10));
}

SimLockDataFile openSimLockDataFile(const std::string& path, const SimLockLogLine& logLine) {
    return SimLockDataFile(readSimLockDataText(path, simLockPrivateKey, logLine));
}

} // namespace quarn
