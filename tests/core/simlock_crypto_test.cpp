#include "core/Enclib.h"
#include "core/PrivateKeySetting.h"
#include "core/SimLockFileReader.h"
#include "core/SimLockHex.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quarn {
namespace {

std::string dataPath(const std::string& name) {
    return test::testDataPath(name);
}

std::string readBytes(const std::string& path) {
    EXPECT_TRUE(test::fileExists(path)) << path;
    return test::readFile(path);
}

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

const PrivateKeySetting& testKey() {
    static const PrivateKeySetting key =
        readPrivateKeySetting(dataPath("simlock/test-key.pkcs8.b64").c_str());
    return key;
}

// A second key size: the RSA part and the ARC4 key are longer.
const PrivateKeySetting& testKey3072() {
    static const PrivateKeySetting key =
        readPrivateKeySetting(dataPath("simlock/test-key-3072.pkcs8.b64").c_str());
    return key;
}

// Blanks, dashes and colons after every eight characters of the ARC4 part
// (which follows the 512 characters of the RSA part of a 2048-bit key).
std::string withSeparatorsInTheArc4Part(const std::string& payload) {
    std::string result = payload.substr(0, 512);
    for (std::size_t i = 512; i < payload.size(); i += 8)
        result += payload.substr(i, 8) + " -:";
    return result;
}

// A file in a fresh temporary folder, removed with the folder.
class TempFiles {
  public:
    std::string write(const std::string& name, const std::string& content) {
        test::writeFile(folder_.file(name), content);
        return folder_.file(name);
    }

  private:
    test::TempDir folder_;
};

TEST(SimLockRsaOaepTest, WycheproofVectorsWithTheEmptyLabel) {
    std::ifstream in(dataPath("wycheproof/rsa_oaep_2048_sha1_mgf1sha1_test.txt"));
    ASSERT_TRUE(in);
    std::vector<std::uint8_t> key;
    int decrypted = 0;
    int refused = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        auto hexField = [&] {
            std::string hex;
            fields >> hex;
            return hex == "-" ? std::vector<std::uint8_t>() : hexToBytes(hex);
        };
        if (kind == "key") {
            key = hexField();
        } else if (kind == "case") {
            std::string id, result;
            fields >> id >> result;
            const auto label = hexField();
            const auto message = hexField();
            const auto ciphertext = hexField();
            SCOPED_TRACE("tcId " + id);
            const auto plain = rsaOaepSha1Decrypt(key, ciphertext);
            if (result == "valid" && label.empty()) {
                ASSERT_TRUE(plain.has_value());
                EXPECT_EQ(*plain, message);
                ++decrypted;
            } else {
                EXPECT_FALSE(plain.has_value());
                ++refused;
            }
        }
    }
    // The file was read at all, in both directions.
    EXPECT_GT(decrypted, 0);
    EXPECT_GT(refused, 0);
}

TEST(SimLockRsaOaepTest, RefusesKeysThatAreNotPkcs8Rsa) {
    const std::vector<std::uint8_t> ciphertext(256, 1);
    for (const std::string& der : {std::string(), std::string("\x30\x03\x02\x01\x00", 5)}) {
        EXPECT_FALSE(rsaOaepSha1Decrypt(bytes(der), ciphertext).has_value());
    }
}

TEST(SimLockArc4Test, PublishedVectors) {
    struct Case {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> plain;
        std::string cipherHex;
    };
    const Case cases[] = {
        {bytes("Key"), bytes("Plaintext"), "BBF316E8D940AF0AD3"},
        {bytes("Wiki"), bytes("pedia"), "1021BF0420"},
        {bytes("Secret"), bytes("Attack at dawn"), "45A01F645FC35B383552544B9BF5"},
        // RFC 6229, 40-bit key, keystream bytes 0 to 31.
        {{1, 2, 3, 4, 5},
         std::vector<std::uint8_t>(32, 0),
         "B2396305F03DC027CCC3524A0A1118A86982944F18FC82D589C403A47A0D0919"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cipherHex);
        EXPECT_EQ(arc4Crypt(c.key, c.plain), hexToBytes(c.cipherHex));
    }
}

// The payload of an enciphered file: every line after the first, joined.
std::string payloadOf(const std::string& file) {
    std::istringstream in(readBytes(dataPath("simlock/" + file)));
    std::string line, payload;
    std::getline(in, line);
    while (std::getline(in, line))
        payload += line.substr(0, line.find('\r'));
    return payload;
}

TEST(SimLockDecryptTest, ResultCodesAndOutput) {
    const std::string payload = payloadOf("enciphered-one-line.rpl");
    const std::string plain = readBytes(dataPath("simlock/enciphered-plain.txt"));
    struct Case {
        const char* what;
        std::string payload;
        std::string key;
        enclibResult expected;
        std::string output; // after "before:"
    };
    const Case cases[] = {
        {"deciphered text is appended", payload, testKey().base64, enclibSuccess, plain},
        {"lower-case hex",
         [&] {
             std::string lower = payload;
             for (char& c : lower)
                 c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             return lower;
         }(),
         testKey().base64, enclibSuccess, plain},
        {"characters that are not hex digits are skipped", withSeparatorsInTheArc4Part(payload),
         testKey().base64, enclibSuccess, plain},
        {"a 3072-bit key", payloadOf("enciphered-3072.rpl"), testKey3072().base64, enclibSuccess,
         plain},
        {"a payload for the 2048-bit key with the 3072-bit key", payload, testKey3072().base64,
         enclibFailure, ""},
        {"empty payload", "", testKey().base64, enclibEmptyPayload, ""},
        {"key text that is not Base64 of a key", payload, "not a key", enclibFailure, ""},
        {"empty key", payload, "", enclibFailure, ""},
        {"payload shorter than the RSA ciphertext", payload.substr(0, 511), testKey().base64,
         enclibFailure, ""},
        {"damaged RSA ciphertext", "00" + payload.substr(2), testKey().base64, enclibFailure, ""},
    };
    ASSERT_TRUE(testKey().available());
    ASSERT_TRUE(testKey3072().available());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output = "before:";
        EXPECT_EQ(enclibDecrypt(c.payload, output, c.key), c.expected);
        EXPECT_EQ(output, "before:" + c.output);
    }
}

TEST(SimLockDecryptTest, EncipheredFilesMadeByAnotherTool) {
    const std::string plain = readBytes(dataPath("simlock/enciphered-plain.txt"));
    ASSERT_NE(plain.find("\r\n"), std::string::npos) << "the fixture keeps CR LF inside";
    struct Case {
        const char* file;
        std::string expected;
        int keyLookups;
        bool failureLogged;
    };
    const Case cases[] = {
        {"enciphered-one-line.rpl", plain, 1, false},
        {"enciphered-many-lines.rpl", plain, 1, false},
        {"enciphered-other-key.rpl", "", 1, true},
        {"enciphered-short.rpl", "", 1, true},
        {"enciphered-short-data-key.rpl", "", 1, true},
        {"enciphered-empty.rpl", "", 0, false}, // no payload: the key is not needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int lookups = 0;
        std::vector<std::string> log;
        const std::string text = readSimLockDataText(
            dataPath(std::string("simlock/") + c.file),
            [&]() -> const PrivateKeySetting& {
                ++lookups;
                return testKey();
            },
            [&](const std::string& line) { log.push_back(line); });
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(lookups, c.keyLookups);
        // A key that does not open the file leaves one line saying so.
        const std::vector<std::string> failure{
            "SIM lock data file could not be deciphered with the configured private key."};
        EXPECT_EQ(log, c.failureLogged ? failure : std::vector<std::string>{});
    }
}

TEST(SimLockDecryptTest, MissingKeyLeavesTheTextEmptyAndLogsOneLine) {
    const PrivateKeySetting missing = readPrivateKeySetting(nullptr);
    std::vector<std::string> log;
    const std::string text = readSimLockDataText(
        dataPath("simlock/enciphered-one-line.rpl"),
        [&]() -> const PrivateKeySetting& { return missing; },
        [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(text, "");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], missing.problem);
}

TEST(SimLockKeySettingTest, ReadsTheKeyFileNamedByTheSetting) {
    TempFiles temp;
    const std::string keyText = readBytes(dataPath("simlock/test-key.pkcs8.b64"));
    std::string compact;
    for (char c : keyText)
        if (c != '\n')
            compact += c;
    const std::string crlfKey = [&] {
        std::string crlf;
        for (char c : keyText)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return crlf;
    }();
    struct Case {
        const char* what;
        std::string path; // "" stands for an unset variable
        std::string expectedKey;
        std::string problem;
    };
    const std::string keyFile =
        "SIM lock data file is enciphered but the private key file (QUARN_SIMLOCK_KEY_FILE)";
    const std::string notAKey = keyFile + " does not hold a usable RSA private key (the Base64 "
                                          "text of a PKCS #8 key).";
    const Case cases[] = {
        {"unset", "", "",
         "SIM lock data file is enciphered but no private key is configured "
         "(QUARN_SIMLOCK_KEY_FILE is not set)."},
        {"missing file", dataPath("simlock/no-such-key.b64"), "", keyFile + " does not exist."},
        // An operator who puts the key text itself into the variable.
        {"the key text instead of a path", compact, "", keyFile + " does not exist."},
        {"a folder", dataPath("simlock"), "", keyFile + " does not exist."},
        {"empty file", temp.write("empty.b64", ""), "", notAKey},
        {"white space only", temp.write("blank.b64", " \r\n\t\r\n"), "", notAKey},
        {"PEM instead of Base64 DER",
         temp.write("key.pem",
                    "-----BEGIN PRIVATE KEY-----\n" + keyText + "-----END PRIVATE KEY-----\n"),
         "", notAKey},
        {"damaged key", temp.write("damaged.b64", compact.substr(0, compact.size() / 2)), "",
         notAKey},
        {"too large to be a key", temp.write("big.b64", std::string(100000, 'A')), "", notAKey},
        {"a key too small to carry a data key", dataPath("simlock/small-key-336.pkcs8.b64"), "",
         keyFile + " holds an RSA key of 336 bits, too small to carry a data key."},
        {"line breaks and surrounding white space",
         temp.write("key.b64", "\r\n  " + crlfKey + "  \r\n"), compact, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrivateKeySetting s =
            readPrivateKeySetting(c.path.empty() ? nullptr : c.path.c_str());
        EXPECT_EQ(s.base64, c.expectedKey);
        EXPECT_EQ(s.available(), c.problem.empty());
        EXPECT_EQ(s.problem, c.problem);
        // Nothing of the setting's value, nor of a file's content, in the problem.
        if (!c.path.empty()) {
            EXPECT_EQ(s.problem.find(c.path.substr(c.path.size() / 2)), std::string::npos);
        }
        EXPECT_EQ(s.problem.find(compact.substr(100, 16)), std::string::npos);
    }
    EXPECT_EQ(readPrivateKeySetting("").problem, readPrivateKeySetting(nullptr).problem);
}

TEST(SimLockKeySettingTest, SecondKeySizeDeciphersToo) {
    // A 3072-bit key: its data key is 342 bytes, more than the 256 that the
    // ARC4 key schedule mixes in.
    const PrivateKeySetting key =
        readPrivateKeySetting(dataPath("simlock/test-key-3072.pkcs8.b64").c_str());
    ASSERT_TRUE(key.available()) << key.problem;
    std::vector<std::string> log;
    const std::string text = readSimLockDataText(
        dataPath("simlock/enciphered-3072.rpl"), [&]() -> const PrivateKeySetting& { return key; },
        [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(text, readBytes(dataPath("simlock/enciphered-plain.txt")));
    EXPECT_TRUE(log.empty());
    // The 2048-bit files do not open with it, and say so.
    EXPECT_EQ(readSimLockDataText(
                  dataPath("simlock/enciphered-one-line.rpl"),
                  [&]() -> const PrivateKeySetting& { return key; },
                  [&](const std::string& line) { log.push_back(line); }),
              "");
    EXPECT_EQ(log,
              std::vector<std::string>{
                  "SIM lock data file could not be deciphered with the configured private key."});
}

TEST(SimLockFileTest, PlainFilesKeepEveryLineWithOneLf) {
    TempFiles temp;
    const std::string longLine(200000, 'A');
    struct Case {
        const char* what;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        {"LF and CR LF", "a\nb\r\nc\n", "a\nb\nc\n"},
        {"last line without its end", "a\r\nb", "a\nb\n"},
        {"empty lines", "\n\r\nx\n", "\n\nx\n"},
        {"a very long line", "x\n" + longLine + "\r\ny", "x\n" + longLine + "\ny\n"},
        {"empty file", "", ""},
        {"REBUILD DATA not alone on the first line", "REBUILD DATA \nx\n", "REBUILD DATA \nx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto noKey = []() -> const PrivateKeySetting& {
            ADD_FAILURE() << "a plain file needs no key";
            static const PrivateKeySetting none;
            return none;
        };
        EXPECT_EQ(readSimLockDataText(temp.write("plain.rpl", c.content), noKey, {}), c.expected);
    }
    EXPECT_EQ(readSimLockDataText(dataPath("simlock/no-such-file.rpl"), {}, {}), "");
}

} // namespace
} // namespace quarn
