#include "steps/Phone.h"

#include "core/ErrorCode.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "steps/VariantScreen.h"

namespace quarn {

namespace {

constexpr LONG kPowerDown = 0;

} // namespace

void Phone::begin(ComPtr<IProduct> product, std::int32_t onlineTimeoutMs, bool shareConnection) {
    product_ = std::move(product);
    onlineTimeoutMs_ = onlineTimeoutMs;
    shareConnection_ = shareConnection;
}

void Phone::release() {
    // The connection and its sharing are kept until now for the stop's
    // clean-up.
    changes_ = PhoneChanges{};
    connection_.sharing.reset();
    connection_.connection.reset();
    product_.reset();
}

PhoneChangeSet Phone::made() const {
    PhoneChangeSet made;
    made.set(PhoneChange::flasher, static_cast<bool>(changes_.flasher));
    made.set(PhoneChange::flashMode, changes_.inFlashMode);
    made.set(PhoneChange::rdCertificate, static_cast<bool>(changes_.rdCertificateEraser));
    made.set(PhoneChange::poweredDown, changes_.poweredDown);
    made.set(PhoneChange::sharing, connection_.sharingStarted);
    return made;
}

void Phone::waitForOnline(VariantScreen& screen) {
    try {
        get(productModeOf(product_), &IProductMode::WaitForOnline, onlineTimeoutMs_);
    } catch (const ComError&) {
        screen.fail(kNotOnline,
                    "Error in method WaitForOnline. Please refer to Product API log file for "
                    "details.");
    }
}

void Phone::closeConnection() {
    auto connection = connectionOf(product_);
    if (get(connection, &IConnection::IsOpen) == VARIANT_FALSE)
        return;
    // Sharing that an earlier closing stopped, whose Close then failed, is
    // not stopped again.
    if (shareConnection_ && connection_.sharingStarted) {
        connection_.sharingStarted = false;
        call(get(connection, &IConnection::get_Sharing), &IConnectionSharing::Stop);
    }
    call(connection, &IConnection::Close);
    connection_.closed = true;
}

ComPtr<IPowerControl> Phone::powerControl() const {
    return powerControlOf(product_);
}

void Phone::setPower(const ComPtr<IPowerControl>& power, LONG state) {
    changes_.poweredDown = state == kPowerDown;
    call(power, &IPowerControl::SetPower, state);
}

} // namespace quarn
