#include "core/SimLockFileReader.h"

#include "core/Enclib.h"

#include <fstream>
#include <sstream>

namespace quarn {

namespace {

// A line without its end; CR LF and LF both end a line.
bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

constexpr const char* kEncipheredFirstLine = "REBUILD DATA";

// The text of a SIM lock data file read from `file`.
std::string simLockDataTextFrom(std::istream& file, const PrivateKeySource& privateKey,
                                const SimLockLogLine& logLine) {
    std::string line;
    if (!file || !readLine(file, line))
        return {};

    std::string text;
    if (line == kEncipheredFirstLine) {
        std::string payload;
        while (readLine(file, line))
            payload += line;
        if (payload.empty())
            return {};
        const PrivateKeySetting& key = privateKey();
        if (!key.available()) {
            if (logLine)
                logLine(key.problem);
            return {};
        }
        // A failed decryption leaves the text empty; validation then rejects
        // it, normally as an IMEI mismatch. The log line tells a bad key or a
        // damaged file from a wrong phone.
        if (enclibDecrypt(payload, text, key.base64) != enclibSuccess && logLine)
            logLine(simLockDecryptFailure);
        return text;
    }

    do {
        text += line;
        text += '\n';
    } while (readLine(file, line));
    return text;
}

} // namespace

std::string readSimLockDataText(const std::string& path, const PrivateKeySource& privateKey,
                                const SimLockLogLine& logLine) {
    std::ifstream file(path, std::ios::binary);
    return simLockDataTextFrom(file, privateKey, logLine);
}

bool isEncipheredSimLockFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    return file && readLine(file, line) && line == kEncipheredFirstLine;
}

std::string simLockDataTextOf(const std::string& content, const PrivateKeySource& privateKey,
                              const SimLockLogLine& logLine) {
    std::istringstream file(content);
    return simLockDataTextFrom(file, privateKey, logLine);
}

} // namespace quarn
