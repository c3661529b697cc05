// Stopping a run on the operator's request. The console's control handler
// only records the request (platform/StopSignal); everything else happens
// here, on the main thread, which makes every Product API call.

#include "steps/Stopping.h"

#include "core/ErrorCode.h"
#include "steps/PhoneRun.h"
#include "platform/StopSignal.h"
#include "productapi/CallCheckpoint.h"
#include "productapi/ComCall.h"

#include <windows.h>

namespace quarn {

namespace {

constexpr LONG kPowerUp = 1;
constexpr const wchar_t* kQm7Platform = L"QM7";

PhoneRun* stoppableRun = nullptr;
DWORD mainThread = 0;
// Presses already shown, for the waits that end on a new one.
int seenPresses = 0;

void afterProductApiCall() {
    if (stoppableRun && GetCurrentThreadId() == mainThread)
        stoppableRun->checkForStop();
}

bool newRequest(const StopRequest& request) {
    return request.ending || request.presses > seenPresses;
}

ComPtr<IModeControl> modeControlOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_ControlServices), &IControlServices::get_ModeControl);
}

} // namespace

StopCheckpoint::StopCheckpoint(PhoneRun& app) {
    stoppableRun = &app;
    mainThread = GetCurrentThreadId();
    setCallCheckpoint(afterProductApiCall);
}

StopCheckpoint::~StopCheckpoint() {
    setCallCheckpoint(nullptr);
    stoppableRun = nullptr;
}

void PhoneRun::checkForStop() {
    if (!stopping_.armed)
        return;
    const StopRequest request = stopRequest();
    if (request.source == StopSource::none)
        return;
    seenPresses = request.presses;
    // A second press, the console closing, or any press while no package is
    // under way: the run stops now.
    if (request.ending || request.presses >= 2 || !stopping_.inPackage) {
        stopping_.armed = false;
        stopping_.stop = RunStop{request.source, true};
        showNoticeLine(stopAtOnceNotice(request.source));
        throw RunStopped{};
    }
    if (request.presses > stopping_.announcedPresses) {
        stopping_.announcedPresses = request.presses;
        stopping_.stop = RunStop{request.source, false};
        showNoticeLine(stopAfterPackageNotice(request.source));
    }
}

void PhoneRun::showNoticeLine(const std::string& text) {
    endConsoleLine();
    saveStatusPosition();
    showStatus(text);
    endConsoleLine();
    // The package's status goes on below the notice.
    saveStatusPosition();
}

void PhoneRun::pauseUnlessStopped(unsigned long milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        if (!sleepUnlessStopped(static_cast<unsigned long>(end - now), newRequest))
            checkForStop();
    }
}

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

    if (phone_.flasherInUse) {
        attempt("finishing the flasher.", "Flasher finished.", [this] {
            phone_.flasherInUse = false;
            call(get(get(product_, &IProduct::get_FlashServices), &IFlashServices::get_Flasher),
                 &IFlasher::Finish);
        });
    }
    if (phone_.rdCertificateWritten) {
        attempt("erasing the R&D certificate written for the SIM lock.", "R&D certificate erased.",
                [this] {
                    if (!phone_.inFlashMode) {
                        // A stop during the restart after the certificate was
                        // written finds the phone coming back: it takes flash
                        // mode only once it is online again.
                        waitForOnline();
                        call(modeControlOf(product_), &IModeControl::EnterFlashMode, kQm7Platform);
                    }
                    phone_.inFlashMode = true;
                    eraseRdCertificate();
                    phone_.rdCertificateWritten = false;
                });
    }
    if (phone_.inFlashMode) {
        attempt("restarting the phone from flash mode.", "Phone restarted.", [this] {
            phone_.inFlashMode = false;
            call(modeControlOf(product_), &IModeControl::Restart);
            waitForOnline();
        });
    }
    if (phone_.poweredDown) {
        attempt("powering the phone up again.", "Phone powered up.", [this] {
            phone_.poweredDown = false;
            call(
                get(get(product_, &IProduct::get_PowerServices), &IPowerServices::get_PowerControl),
                &IPowerControl::SetPower, kPowerUp);
            waitForOnline();
        });
    }
    if (connection_ && !connectionClosed_) {
        if (sharingStarted_) {
            attempt("stopping connection sharing.", "Connection sharing stopped.", [this] {
                sharingStarted_ = false;
                call(sharing_, &IConnectionSharing::Stop);
            });
        }
        attempt("closing the connection.", "Connection closed.", [this] {
            connectionClosed_ = true;
            if (get(connection_, &IConnection::IsOpen) != VARIANT_FALSE)
                call(connection_, &IConnection::Close);
        });
    }
}

} // namespace quarn
