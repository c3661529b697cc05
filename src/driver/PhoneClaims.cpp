/*
 * Takes a claim on each phone the run is to drive and hands the claims back in one vector, which
 * holds the phones while it lives. A claim is built inside the vector and then asked why it was
 * refused, so raising the error destroys the vector and gives up what was already taken.
 */
#include "driver/PhoneClaims.h"

#include "core/ErrorCode.h"

namespace quarn {

namespace {

// Why the phone is not the run's; empty when it is.
std::string refusal(const PhoneClaim& claim) {
    if (claim.taken())
        return std::string();
    if (claim.heldByAnother())
        return "is in use: another quarn holds it for its run";
    return "cannot be claimed for the run: the system refused its claim (error " +
           std::to_string(claim.systemError()) + ")";
}

} // namespace

std::vector<PhoneClaim> claimPhones(const RunOptions& options) {
    std::vector<PhoneClaim> claims;
    if (options.checkPackagesOnly)
        return claims;
    const std::string oneAtATime = " (a phone is driven by one quarn at a time).";
    // Without a station's list the run has one phone, named by connectionString.
    if (options.phoneConnections.empty()) {
        claims.emplace_back(options.connectionString);
        if (const std::string why = refusal(claims.back()); !why.empty())
            throw ErrorCode(kPhoneInUse,
                            "The phone " + options.connectionString + " " + why + oneAtATime);
        return claims;
    }
    std::string refused;
    for (std::size_t i = 0; i < options.phoneConnections.size(); ++i) {
        claims.emplace_back(options.phoneConnections[i]);
        // A refusal does not end the loop: with the first and third phones held elsewhere, one
        // error names phones 1 and 3.
        if (const std::string why = refusal(claims.back()); !why.empty()) {
            const std::string line = "Phone " + std::to_string(i + 1) + " of the station (" +
                                     options.phoneConnections[i] + ") " + why + oneAtATime;
            // Each phone on a line of its own, in the form of the first.
            refused += refused.empty() ? line : errorLines(line);
        }
    }
    if (!refused.empty())
        throw ErrorCode(kPhoneInUse, refused);
    return claims;
}

} // namespace quarn
