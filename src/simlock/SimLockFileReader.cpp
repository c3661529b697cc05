#include "simlock/SimLockFileReader.h"

#include "simlock/Enclib.h"

#include <fstream>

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

} // namespace

std::string readSimLockDataText(const std::string& path, const PrivateKeySource& privateKey,
                                const SimLockLogLine& logLine) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (!file || !readLine(file, line))
        return {};

    std::string text;
    if (line == "REBUILD DATA") {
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
        // A failed decryption leaves the text empty; validation then rejects it.
        enclibDecrypt(payload, text, key.base64);
        return text;
    }

    do {
        text += line;
        text += '\n';
    } while (readLine(file, line));
    return text;
}

} // namespace quarn
