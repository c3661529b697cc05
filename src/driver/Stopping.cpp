// The stop at once: what the package under way changed on the phone is put
// back as far as it goes, then the connection is closed. The request and the
// checkpoints are the run's stop point's (steps/StopPoint).

#include "core/ErrorCode.h"
#include "productapi/ApiValues.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "driver/PhoneRun.h"

namespace quarn {

void PhoneRun::restoreSafeState() {
    // Each piece on its own: one that fails is logged and the next is tried.
    auto attempt = [this](const std::string& what, const std::string& done, auto action) {
        writeLogLine("Stopping: " + what);
        try {
            action();
            writeLogLine(done);
        } catch (const ComError& failure) {
            writeLogLine("Stopping: failed: " + comErrorText(failure));
        } catch (const ErrorCode& failure) {
            writeLogLine("Stopping: failed with code " + std::to_string(failure.value()) + ".");
        }
    };

    PhoneChanges& changes = phone_.changes();
    const ComPtr<IProduct>& product = phone_.product();
    if (changes.flasher) {
        attempt("finishing the flasher.", "Flasher finished.", [&] {
            const ComPtr<IFlasher> flasher = std::move(changes.flasher);
            call(flasher, &IFlasher::Finish);
        });
    }
    if (changes.rdCertificateEraser) {
        attempt("erasing the R&D certificate written for the SIM lock.", "R&D certificate erased.",
                [&] {
                    if (!changes.inFlashMode) {
                        // A stop during the restart after the certificate was
                        // written finds the phone coming back: it takes flash
                        // mode only once it is online again.
                        phone_.waitForOnline(screen_);
                        call(modeControlOf(product), &IModeControl::EnterFlashMode, kQm7Platform);
                    }
                    changes.inFlashMode = true;
                    // A copy: the erase lets go of the phone's own before its call.
                    const auto erase = changes.rdCertificateEraser;
                    erase();
                    changes.rdCertificateEraser = nullptr;
                });
    }
    if (changes.inFlashMode) {
        attempt("restarting the phone from flash mode.", "Phone restarted.", [&] {
            // Cleared just before the restart, after the calls that reach it:
            // a station told of it then puts it back if the restart never ends.
            auto modeControl = modeControlOf(product);
            changes.inFlashMode = false;
            call(modeControl, &IModeControl::Restart);
            phone_.waitForOnline(screen_);
        });
    }
    if (changes.poweredDown) {
        attempt("powering the phone up again.", "Phone powered up.", [&] {
            phone_.setPower(phone_.powerControl(), kPowerUp);
            phone_.waitForOnline(screen_);
        });
    }
    PhoneConnection& link = phone_.connection();
    if (link.connection && !link.closed) {
        if (link.sharingStarted) {
            attempt("stopping connection sharing.", "Connection sharing stopped.", [&] {
                link.sharingStarted = false;
                call(link.sharing, &IConnectionSharing::Stop);
            });
        }
        attempt("closing the connection.", "Connection closed.", [&] {
            link.closed = true;
            if (get(link.connection, &IConnection::IsOpen) != VARIANT_FALSE)
                call(link.connection, &IConnection::Close);
        });
    }
}

} // namespace quarn
