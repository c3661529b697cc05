#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// The run configuration, filled from the command line by the entry point.
// The run keeps its own copy and never changes it. Texts are in the ANSI code
// page; directories end in "\".
struct RunOptions {
    bool abortOnFirstFailure = false;      // -a
    bool skipFlashing = false;             // -sf
    bool skipSettings = false;             // -ss
    bool skipSprGeneration = false;        // -sv
    bool skipMcuImage = false;             // -smcu
    bool powerDownBetweenVariants = false; // -pwrd
    bool writeSimLock = false;             // -siml
    bool shareConnection = false;          // -cs, cleared when its argument is malformed
    bool noRdCertificate = true;           // true exactly when -prdc gives no path
    bool skipProductCheck = false;         // -spc
    std::int32_t flashRetryCount = 1;      // -r, at least 1
    std::string connectionString;          // -c, normalised
    std::string smartCardPin;              // -pin, verbatim
    std::int32_t onlineTimeoutMs = 0;      // -onto
    std::int32_t powerDownTimeMs = 0;      // -pwrt
    std::string productApiPath;            // -pa
    std::string logDirectory;              // -pl
    std::string sprDirectory;              // -po
    std::string simLockFilePath;           // -psiml
    std::string rdCertificatePath;         // -prdc
    std::string adlLoaderDirectory;        // -padl
    std::string currentDirectory;          // working directory at start
    std::vector<std::string> variantPackages;
    std::int32_t sharingPort = 0; // -cs fields, valid when shareConnection
    std::int32_t sharingMode = 0; // 0 read-only, 1 full control
    std::int32_t sharingMaxClients = 0;
    bool swVersionInSprName = false;    // -swvpl
    bool skipMemoryCardContent = false; // -smmc
    std::string runReportPath;          // -pr, normalised as a file path
    std::string runPagePath;            // -ph: the run's page, normalised as a file path
    bool checkPackagesOnly = false;     // -check: check the packages, use no phone
    // -cf: the phones of a station, each connection string normalised as -c's;
    // empty for a run on one phone.
    std::vector<std::string> phoneConnections;
    std::int32_t hangLimitSeconds = 1800; // -hang: a phone silent this long is ended
    // What the command line gave that quarn takes by its rules but the
    // operator may not have meant: shown and logged before the run.
    std::vector<std::string> commandLineWarnings;

    // The folders the run writes its log and its SPR files to: the working
    // directory unless -pl or -po name another.
    const std::string& logFolder() const {
        return logDirectory.empty() ? currentDirectory : logDirectory;
    }
    const std::string& sprFolder() const {
        return sprDirectory.empty() ? currentDirectory : sprDirectory;
    }
    // The run's records are made: for the report file, the page, or both.
    bool reportAsked() const { return !runReportPath.empty() || !runPagePath.empty(); }
};

inline constexpr std::uint8_t kQm7ImageByte = 0xB2;
inline constexpr std::uint8_t kKaloImageByte = 0xA2;

} // namespace quarn
