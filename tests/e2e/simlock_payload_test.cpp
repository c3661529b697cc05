// What the SIM lock step hands to the phone, byte for byte, as the simulated
// phone's journal shows it: a KALO+ message, the data of a file enciphered
// for a second key size, and the R&D certificate.

#include "SimLockRun.h"

#include "core/SimLockChecksum.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

class SimLockPayload : public SimLockRun {};

std::string simLockData(const std::string& file) {
    return testDataFolder() + "simlock\\" + file;
}

// kaloplus.rpl holds 300 data bytes, byte i being (7 i + 3) mod 256, with
// KALOPLUS=1: one message of 310 bytes whose length field holds 302.
TEST_F(SimLockPayload, KaloPlusDataGoesInOneMessage) {
    std::string expected = "IMessageChannel.Send(00 00 10 53 01 2E 00 01 01 1C";
    for (int i = 0; i < 300; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", (7 * i + 3) % 256);
        expected += byte;
    }
    expected += ")";

    RunResult result = runKalo({"-psiml", simLockData("kaloplus.rpl")});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(journalLines("IMessageChannel.Send("), std::vector<std::string>{expected});

    // The KALO+ answers that a KALO phone does not know have their own codes.
    result = runKalo({"-psiml", simLockData("kaloplus.rpl")}, "reply_status = 19\n");
    EXPECT_EQ(result.exitCode, 22u) << result.output;
    EXPECT_NE(result.output.find("Failed to write SIM lock (Inner cause: IMEI FAILURE)."),
              std::string::npos)
        << result.output;
}

// KALO+ data of 70,000 bytes cannot go in its one message (its bytes are
// numbered and its length written in 16 bits): refused with the step's error
// before a single byte of a message is set.
TEST_F(SimLockPayload, KaloPlusDataBeyondOneMessageIsRefusedBeforeSending) {
    SimLockFields fields;
    fields.dongle = "D-0042";
    fields.imei = "356938035643809"; // the simulated phone's
    fields.productCode = "0599123";
    fields.progData = std::string(2 * 70000, 'A');
    const std::string checksum = std::to_string(simLockChecksum(fields, 1));
    writeFile(dir_.file("large.rpl"),
              "SIM_PROG_DATA_OUT\nDONGLE=D-0042\nIMEI=" + fields.imei +
                  "\nESN=\nMEID=\nPRODUCTCODE=0599123\nPROG_DATA_1=" + fields.progData +
                  "\nKALOPLUS=1\nCHECKSUM=" + checksum + "\n");
    const RunResult result = runKalo({"-psiml", dir_.file("large.rpl")});
    EXPECT_EQ(result.exitCode, 26u) << result.output;
    EXPECT_NE(result.output.find("Failed to write SIM lock."), std::string::npos) << result.output;
    EXPECT_EQ(journalLines("IMessage.SetByte("), std::vector<std::string>{});
    EXPECT_EQ(journalLines("IMessageChannel.Send("), std::vector<std::string>{});
}

// A file enciphered for a 3072-bit key sends what its plain text sends.
TEST_F(SimLockPayload, EncipheredForASecondKeySize) {
    RunResult plain = runKalo({"-psiml", simLockData("enciphered-plain.txt")});
    ASSERT_EQ(plain.exitCode, 0u) << plain.output;
    const auto plainMessages = journalLines("IMessageChannel.Send(");
    ASSERT_FALSE(plainMessages.empty());

    RunResult enciphered =
        runKalo({"-psiml", simLockData("enciphered-3072.rpl")}, "",
                {{"QUARN_SIMLOCK_KEY_FILE", simLockData("test-key-3072.pkcs8.b64")}});
    ASSERT_EQ(enciphered.exitCode, 0u) << enciphered.output;
    EXPECT_EQ(journalLines("IMessageChannel.Send("), plainMessages);
}

// The certificate reaches the phone byte for byte: its size and FNV-1a
// digest in the journal are those of the file.
TEST_F(SimLockPayload, CertificateBytesReachThePhone) {
    writeFile(dir_.file("rd.cer"), std::string("R&D certificate\0\x01\xFE\xFF\r\n", 21));
    RunResult result = runQm7({"-prdc", dir_.file("rd.cer")});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(
        journalLines("ICertificates.Write("),
        std::vector<std::string>{"ICertificates.Write(\"R&D\", 21 bytes fnv1a32 0x8EA479FF, 2)"});
}

} // namespace
} // namespace quarn::e2e
