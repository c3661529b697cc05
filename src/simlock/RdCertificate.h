#pragma once

// The R&D certificate of a QM7 phone, as the SIM lock step installs it around
// its write: the certification status, and writing and erasing the
// certificate. Only the SIM lock step uses it.

#include <cstdint>
#include <string>

namespace quarn {

class Phone;
class VariantScreen;

class RdCertificate {
  public:
    // For the phone of a package of the generation `generationByte`; error
    // lines go to `screen`.
    RdCertificate(Phone& phone, VariantScreen& screen, std::uint8_t generationByte)
        : phone_(phone), screen_(screen), generationByte_(generationByte) {}

    // Raises ErrorCode 15 for a phone that is no QM7, 2 when the status
    // cannot be read.
    bool isRdCertified();
    // Writes the certificate file at `path`; from just before the write the
    // phone's changes carry its erase, for a stop at once. Shows its error
    // line and raises ComError or ErrorCode.
    void write(const std::string& path);
    // Erases the certificate; the phone's changes drop its erase just before.
    // Shows its error line and raises ComError or ErrorCode.
    void erase();

  private:
    std::int32_t certificateTarget();

    Phone& phone_;
    VariantScreen& screen_;
    std::uint8_t generationByte_;
};

} // namespace quarn
