#pragma once

// A SIM lock data file of KALO and KALO+ phones: read (plain or enciphered),
// parsed, checked against the phone and sent to it as raw phone messages.
// Rejections raise ErrorCode 19 to 31; a failing Product API call raises
// ComError.

#include "core/SimLockFileReader.h"
#include "core/SimLockMessages.h"
#include "core/SimLockParsing.h"
#include "productapi/ComPtr.h"

#include <ProductApi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

inline constexpr const char* simLockSectionMarker = "SIM_PROG_DATA_OUT";

class SimLockDataFile {
  public:
    explicit SimLockDataFile(std::string text) : text_(std::move(text)) {}

    // The text that parseFields reads.
    const std::string& text() const { return text_; }

    // Fills the fields, kaloPlus and checksum from the text after marker.
    void parseFields(std::string_view marker);
    const SimLockFields& fields() const { return record_.fields; }
    std::int32_t kaloPlus() const { return record_.kaloPlus; }
    std::int32_t checksum() const { return record_.checksum; }

    // Checks the fields against the phone's IMEI (29), then the record as
    // simLockRecordProblem does (31, 30, 26), then sends the SIM lock the KALO+ or the KALO way
    // and maps the phone's reply. Returns on success.
    void writeToPhone(ComPtr<IMessageChannel> channel, const std::string& phoneImei);

    // Send through the channel given to writeToPhone. Each gives the reply
    // status (for KALO: of the last chunk), or no value when data is empty.
    std::optional<std::uint8_t> sendKaloPlusSimLock(const std::vector<std::uint8_t>& data);
    std::optional<std::uint8_t> sendKaloSimLock(const KaloProgData& progData);

  private:
    // Sends one message built in a new request and gives the status byte of
    // the reply.
    std::uint8_t exchange(const MessageLayout& message);

    std::string text_;
    ComPtr<IMessageChannel> channel_;
    SimLockRecord record_;
    std::uint8_t sequenceNumber_ = 0; // incremented before each message
};

// Reads the file at path (ANSI path) with the process's private key setting
// for the enciphered form. Never fails: see readSimLockDataText.
SimLockDataFile openSimLockDataFile(const std::string& path, const SimLockLogLine& logLine);

} // namespace quarn
