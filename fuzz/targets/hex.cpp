// The hexadecimal decoder of the SIM lock program data, and the payload
// handling of the SIM lock data decryption (hexadecimal, RSA-OAEP, ARC4)
// with the fixed test key.

#include "core/Enclib.h"
#include "core/PrivateKeySetting.h"
#include "core/SimLockHex.h"
#include "core_test_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    static const PrivateKeySetting key =
        readPrivateKeySetting(test::testDataPath("simlock/test-key.pkcs8.b64").c_str());
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (hexToBytes(text).size() != text.size() / 2)
        std::abort();

    std::string output = "kept";
    const enclibResult result = enclibDecrypt(text, output, key.base64);
    if (result == enclibEmptyPayload && !text.empty())
        std::abort();
    if (result != enclibSuccess && output != "kept")
        std::abort();
    return 0;
}
