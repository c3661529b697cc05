// The R&D certificate operations of QM7 phones: the certification status, the
// certificate target, and writing and erasing the certificate.

#include "simlock/RdCertificate.h"

#include "core/CertificateTarget.h"
#include "core/ErrorCode.h"
#include "core/PathText.h"
#include "core/RunOptions.h"
#include "platform/Paths.h"
#include "productapi/ByteArray.h"
#include "productapi/ComCall.h"
#include "steps/Phone.h"
#include "steps/VariantScreen.h"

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

bool RdCertificate::isRdCertified() {
    if (generationByte_ != kQm7ImageByte)
        throw ErrorCode(kNotSupportedForKalo);
    try {
        auto services = getAs<ISecurityServices>(phone_.product(), &IProduct::get_SecurityServices);
        auto security = get(services, &ISecurityServices::get_Security);
        return get(security, &ISecurity::get_RdCertificationStatus) == kRdCertified;
    } catch (const ComError&) {
        // The caller shows the failure; the status cannot be trusted either way.
        throw ErrorCode(kGeneralError);
    }
}

std::int32_t RdCertificate::certificateTarget() {
    const VARIANT_BOOL first =
        get(identityOf(phone_.product()), &IProductIdentity::get_FirstSchemeSupported);
    const VARIANT_BOOL second =
        get(identityOf(phone_.product()), &IProductIdentity::get_SecondSchemeSupported);
    if (auto target = certificateTargetFor(first, second))
        return *target;
    throw ErrorCode(kNoCertificateScheme);
}

void RdCertificate::write(const std::string& path) {
    try {
        if (generationByte_ != kQm7ImageByte)
            throw ErrorCode(kNotSupportedForKalo);
        if (path.empty())
            screen_.fail(kRdCertificateNotFound, "No R&D certificate file specified.");
        if (!pathExists(path))
            screen_.fail(kRdCertificateNotFound, "Unable to find R&D certificate file.");
        // A file that exists but cannot be read is a certificate file problem
        // like a missing one, never an empty certificate.
        Variant data;
        try {
            data = readFileAsByteArray(path);
        } catch (const ComError&) {
        }
        if (data.get().vt != (VT_ARRAY | VT_UI1))
            screen_.fail(kRdCertificateNotFound, "Unable to read R&D certificate file.");
        const std::int32_t target = certificateTarget();
        auto certificates = certificatesOf(phone_.product());
        // Marked just before the call: a stop right after it erases the certificate.
        phone_.changes().rdCertificateEraser = [phone = &phone_, screen = &screen_,
                                                generation = generationByte_] {
            RdCertificate(*phone, *screen, generation).erase();
        };
        call(certificates, &ICertificates::Write, kRdCertificateType, data.get(),
             static_cast<LONG>(target));
    } catch (const ComError&) {
        screen_.error("Failed to write R&D certificate.");
        throw;
    } catch (const ErrorCode& failure) {
        screen_.fail(failure, "Failed to write R&D certificate.");
    }
}

void RdCertificate::erase() {
    try {
        if (generationByte_ != kQm7ImageByte)
            throw ErrorCode(kNotSupportedForKalo);
        const std::int32_t target = certificateTarget();
        auto certificates = certificatesOf(phone_.product());
        // Cleared only now: a stop at the return of a call that leads to the
        // erase still finds the certificate in the phone.
        phone_.changes().rdCertificateEraser = nullptr;
        call(certificates, &ICertificates::Erase, kRdCertificateType, static_cast<LONG>(target));
    } catch (const ComError&) {
        screen_.error("Failed to erase R&D certificate.");
        throw;
    } catch (const ErrorCode& failure) {
        screen_.fail(failure, "Failed to erase R&D certificate.");
    }
}

} // namespace quarn
