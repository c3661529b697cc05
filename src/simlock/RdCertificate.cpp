// The R&D certificate operations of QM7 phones: the certification status, the
// certificate target, and writing and erasing the certificate.

#include "core/CertificateTarget.h"
#include "core/ErrorCode.h"
#include "core/PathText.h"
#include "core/RunOptions.h"
#include "steps/PhoneRun.h"
#include "platform/Paths.h"
#include "productapi/ByteArray.h"
#include "productapi/ComCall.h"

namespace quarn {

namespace {

constexpr const wchar_t* kRdCertificateType = L"R&D";
constexpr LONG kRdCertified = 1;

ComPtr<ICertificates> certificatesOf(const ComPtr<IProduct>& product) {
    auto control = get(product, &IProduct::get_ControlServices);
    return get(control, &IControlServices::get_Certificates);
}

// Each flag is read through its own chain of services.
ComPtr<IProductIdentity> identityOf(const ComPtr<IProduct>& product) {
    auto state = get(product, &IProduct::get_StateServices);
    auto services = get(state, &IStateServices::get_IdentityServices);
    return getAs<IProductIdentity>(services, &IIdentityServices::get_Identity);
}

} // namespace

bool PhoneRun::isRdCertified() {
    if (facts_.generationByte != kQm7ImageByte)
        throw ErrorCode(kNotSupportedForKalo);
    try {
        auto services = getAs<ISecurityServices>(product_, &IProduct::get_SecurityServices);
        auto security = get(services, &ISecurityServices::get_Security);
        return get(security, &ISecurity::get_RdCertificationStatus) == kRdCertified;
    } catch (const ComError&) {
        // The caller shows the failure; the status cannot be trusted either way.
        throw ErrorCode(kGeneralError);
    }
}

std::int32_t PhoneRun::certificateTarget() {
    const VARIANT_BOOL first =
        get(identityOf(product_), &IProductIdentity::get_FirstSchemeSupported);
    const VARIANT_BOOL second =
        get(identityOf(product_), &IProductIdentity::get_SecondSchemeSupported);
    if (auto target = certificateTargetFor(first, second))
        return *target;
    throw ErrorCode(kNoCertificateScheme);
}

void PhoneRun::writeRdCertificate() {
    try {
        if (facts_.generationByte != kQm7ImageByte)
            throw ErrorCode(kNotSupportedForKalo);
        const std::string& path = options_.rdCertificatePath;
        if (path.empty()) {
            showError(progress_.label, "No R&D certificate file specified.");
            throw ErrorCode(kRdCertificateNotFound).shownAs("No R&D certificate file specified.");
        }
        if (!pathExists(path)) {
            showError(progress_.label, "Unable to find R&D certificate file.");
            throw ErrorCode(kRdCertificateNotFound).shownAs("Unable to find R&D certificate file.");
        }
        // A file that exists but cannot be read is a certificate file problem
        // like a missing one, never an empty certificate.
        Variant data;
        try {
            data = readFileAsByteArray(path);
        } catch (const ComError&) {
        }
        if (data.get().vt != (VT_ARRAY | VT_UI1)) {
            showError(progress_.label, "Unable to read R&D certificate file.");
            throw ErrorCode(kRdCertificateNotFound).shownAs("Unable to read R&D certificate file.");
        }
        const std::int32_t target = certificateTarget();
        // Marked before the call: a stop right after it erases the certificate.
        phone_.rdCertificateWritten = true;
        call(certificatesOf(product_), &ICertificates::Write, kRdCertificateType, data.get(),
             static_cast<LONG>(target));
    } catch (const ComError&) {
        showError(progress_.label, "Failed to write R&D certificate.");
        throw;
    } catch (const ErrorCode& failure) {
        showError(progress_.label, "Failed to write R&D certificate.");
        throw failure.shownAs("Failed to write R&D certificate.");
    }
}

void PhoneRun::eraseRdCertificate() {
    try {
        if (facts_.generationByte != kQm7ImageByte)
            throw ErrorCode(kNotSupportedForKalo);
        const std::int32_t target = certificateTarget();
        phone_.rdCertificateWritten = false;
        call(certificatesOf(product_), &ICertificates::Erase, kRdCertificateType,
             static_cast<LONG>(target));
    } catch (const ComError&) {
        showError(progress_.label, "Failed to erase R&D certificate.");
        throw;
    } catch (const ErrorCode& failure) {
        showError(progress_.label, "Failed to erase R&D certificate.");
        throw failure.shownAs("Failed to erase R&D certificate.");
    }
}

} // namespace quarn
