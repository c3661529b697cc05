// A SIM lock data file as quarn reads it: plain, or enciphered ("REBUILD
// DATA") and opened with the fixed test key; then parsed, checksummed and
// turned into the phone messages that would carry it.

#include "core/PrivateKeySetting.h"
#include "core/SimLockChecksum.h"
#include "core/SimLockFileReader.h"
#include "core/SimLockHex.h"
#include "core/SimLockMessages.h"
#include "core/SimLockParsing.h"
#include "core_test_support.h"

#include <cstdlib>
#include <span>

namespace {

const quarn::PrivateKeySetting& testKey() {
    static const quarn::PrivateKeySetting key = quarn::readPrivateKeySetting(
        quarn::test::testDataPath("simlock/test-key.pkcs8.b64").c_str());
    return key;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

// The length field of every message is its total length minus eight.
void checkLength(const quarn::MessageLayout& message) {
    const auto bytes = quarn::test::messageBytes(message);
    check(bytes.size() >= 10 && (std::size_t{bytes[4]} << 8 | bytes[5]) == bytes.size() - 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    check(testKey().available());
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string text = simLockDataTextOf(content, testKey, [](const std::string&) {});
    const SimLockRecord record = parseSimLockText(text, "SIM_PROG_DATA_OUT");
    check(record.kaloPlus >= -32768 && record.kaloPlus <= 32767);
    check(record.checksum >= -32768 && record.checksum <= 32767);
    simLockChecksum(record.fields, record.kaloPlus);

    const std::string& progData = record.fields.progData;
    const auto plusData = hexToBytes(progData);
    if (!plusData.empty() && plusData.size() < 0xFFFF - 2)
        checkLength(kaloPlusMessage(1, plusData));
    const KaloProgData kalo = splitKaloProgData(progData);
    const std::span<const std::uint8_t> payload(kalo.data);
    std::uint8_t sequence = 0;
    for (std::size_t offset = 0; offset < payload.size(); offset += kaloChunkSize) {
        const auto chunk =
            payload.subspan(offset, std::min(kaloChunkSize, payload.size() - offset));
        checkLength(kaloMessage(++sequence, chunk, offset + chunk.size() == payload.size(), kalo));
    }
    return 0;
}
