#include "driver/PutBack.h"

#include "driver/FailureReport.h"
#include "driver/ProductApiLoad.h"
#include "output/LogFile.h"
#include "output/StatusConsole.h"
#include "productapi/ApiValues.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "simlock/RdCertificate.h"
#include "steps/Phone.h"
#include "steps/StopPoint.h"
#include "steps/VariantScreen.h"

namespace quarn {

namespace {

// One put-back: the phone's log, a screen that shows nothing (the process
// has no console), and the phone with what its process left on it.
class PutBack {
  public:
    PutBack(const PutBackOrder& order, PhoneWorker& station) : order_(order), station_(station) {
        log_.setPath(order.logFile);
        console_.setHandle(GetStdHandle(STD_OUTPUT_HANDLE));
        // The station hears of each call as the run's calls are told: what
        // is left before a call that undoes it, what is gone once it returned.
        stop_.setSignOfLife([this] { station_.alive(); });
        stop_.watchCalls([this](const ApiCall& call) { station_.callStarting(call, left()); },
                         [this] { station_.callReturned(left()); });
    }

    int run();

  private:
    PhoneChangeSet left() const { return released_.value_or(phone_.made().undoable()); }
    // Runs one piece; a failure is logged and kept, and the next is tried.
    template <class Action>
    void attempt(const std::string& what, const std::string& done, Action action);
    void open();
    void eraseCertificate();
    void close();
    void unload();

    const PutBackOrder& order_;
    PhoneWorker& station_;
    LogFile log_;
    StatusConsole console_{log_};
    VariantScreen screen_{log_, console_};
    StopPoint stop_{screen_}; // never armed: it only watches the calls
    LoadedProductApi api_;
    Phone phone_;
    std::optional<PhoneChangeSet> released_; // what was left when the phone was let go
    std::optional<ReportFailure> firstFailure_;
    std::string failures_; // each failure's text, for the station
};

template <class Action>
void PutBack::attempt(const std::string& what, const std::string& done, Action action) {
    log_.writeLine("Putting back: " + what);
    try {
        action();
        log_.writeLine(done);
    } catch (...) {
        const ReportFailure failure = failureReport(std::current_exception(), FailureScope::step);
        log_.writeLine("Putting back: failed: " + failure.text);
        failures_ += (failures_.empty() ? "" : " ") + failure.text;
        if (!firstFailure_)
            firstFailure_ = failure;
    }
}

int PutBack::run() {
    CallCheckpointScope checkpoint(stop_);
    log_.writeLine("The phone process ended, leaving on the phone: " +
                   phoneChangesText(order_.changes) + ". A process of the station puts it back.");
    PhoneChanges& changes = phone_.changes();
    changes.inFlashMode = order_.changes.has(PhoneChange::flashMode);
    changes.poweredDown = order_.changes.has(PhoneChange::poweredDown);
    if (order_.changes.has(PhoneChange::rdCertificate))
        changes.rdCertificateEraser = [this] {
            RdCertificate(phone_, screen_, kQm7ImageByte).erase();
        };

    bool opened = false;
    attempt("opening the phone's connection.", "Connection opened.", [&] {
        open();
        opened = true;
    });
    if (opened) {
        if (changes.rdCertificateEraser)
            attempt("erasing the R&D certificate written for the SIM lock.",
                    "R&D certificate erased.", [&] { eraseCertificate(); });
        if (changes.inFlashMode)
            attempt("restarting the phone from flash mode.", "Phone restarted.", [&] {
                // Cleared just before the restart, after the calls that reach it.
                auto modeControl = modeControlOf(phone_.product());
                changes.inFlashMode = false;
                call(modeControl, &IModeControl::Restart);
                phone_.waitForOnline(screen_);
            });
        if (changes.poweredDown)
            attempt("powering the phone up again.", "Phone powered up.", [&] {
                phone_.setPower(phone_.powerControl(), kPowerUp);
                phone_.waitForOnline(screen_);
            });
        attempt("closing the connection.", "Connection closed.", [&] { close(); });
    }
    unload();

    const PhoneChangeSet left = this->left();
    log_.writeLine(left.empty() ? "The phone is put back: " + phoneChangesText(order_.changes) + "."
                                : "Left on the phone: " + phoneChangesText(left) + ".");
    const std::uint32_t code = firstFailure_ ? firstFailure_->code : 0;
    station_.bye(code, failures_);
    return static_cast<int>(code);
}

void PutBack::open() {
    api_ = loadProductApi(order_.productApiPath);
    phone_.begin(std::move(api_.product), order_.onlineTimeoutMs, false);
    const ComPtr<IProduct>& product = phone_.product();
    auto packageData = getAs<IProductData>(product, &IProduct::get_DataServices);
    call(getAs<IVariantPackageLoader>(packageData, &IProductData::get_VariantPackage),
         &IVariantPackageLoader::Configure, 0);
    PhoneConnection& link = phone_.connection();
    link.connection = connectionOf(product);
    call(link.connection, &IConnection::Open, order_.connection);
    link.closed = false;
}

// The certificate is erased in flash mode, as the SIM lock step erases it;
// this session has to switch tracing on and enter flash mode itself.
void PutBack::eraseCertificate() {
    PhoneChanges& changes = phone_.changes();
    const ComPtr<IProduct>& product = phone_.product();
    // A phone that was restarting when its process ended comes back first.
    if (!changes.inFlashMode)
        phone_.waitForOnline(screen_);
    call(commandsOf(product), &ICommands::Execute, kTraceOnCommand);
    changes.inFlashMode = true;
    call(modeControlOf(product), &IModeControl::EnterFlashMode, kQm7Platform);
    // The erase lets go of the phone's own just before its call: a failed
    // erase leaves the certificate where it was.
    const auto erase = changes.rdCertificateEraser;
    try {
        erase();
    } catch (...) {
        changes.rdCertificateEraser = erase;
        throw;
    }
}

void PutBack::close() {
    PhoneConnection& link = phone_.connection();
    link.closed = true;
    if (get(link.connection, &IConnection::IsOpen) != VARIANT_FALSE)
        call(link.connection, &IConnection::Close);
}

void PutBack::unload() {
    released_ = left();
    phone_.release();
    if (!api_.loader)
        return;
    try {
        call(api_.loader, &IProductApiLoader::Unload);
    } catch (...) {
        log_.writeLine("Product API unload failed.");
    }
    api_.loader.reset();
}

} // namespace

int runPutBack(const PutBackOrder& order, PhoneWorker& station) {
    return PutBack(order, station).run();
}

} // namespace quarn
