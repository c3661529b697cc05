#include "core/ErrorCode.h"
#include "core/VariantLabel.h"
#include "driver/GeneratorApp.h"
#include "driver/OnEarlyEnd.h"
#include "driver/SpaceBarPrompt.h"
#include "output/ConsoleOutput.h"
#include "productapi/ComCall.h"

#include <windows.h>

namespace quarn {

namespace {

constexpr LONG kNoMode = -1;
constexpr LONG kPowerDown = 0;
constexpr LONG kPowerUp = 1;

ComPtr<IConnection> connectionOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_ConnectionServices),
               &IConnectionServices::get_Connection);
}

ComPtr<IProductMode> productModeOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_StateServices), &IStateServices::get_Mode);
}

void setPower(const ComPtr<IProduct>& product, LONG state) {
    auto power = get(get(product, &IProduct::get_PowerServices), &IPowerServices::get_PowerControl);
    call(power, &IPowerControl::SetPower, state);
}

} // namespace

void GeneratorApp::waitForOnline() {
    try {
        get(productModeOf(product_), &IProductMode::WaitForOnline, options_.onlineTimeoutMs);
    } catch (const ComError&) {
        showError(
            label_,
            "Error in method WaitForOnline. Please refer to Product API log file for details.");
        throw ErrorCode(32);
    }
}

void GeneratorApp::closeConnection() {
    auto connection = connectionOf(product_);
    if (get(connection, &IConnection::IsOpen) == VARIANT_FALSE)
        return;
    if (options_.shareConnection)
        call(get(connection, &IConnection::get_Sharing), &IConnectionSharing::Stop);
    call(connection, &IConnection::Close);
    connectionClosed_ = true;
}

void GeneratorApp::startSharing(const ComPtr<IConnectionSharing>& sharing) {
    try {
        call(sharing, &IConnectionSharing::Start, options_.sharingPort, options_.sharingMode,
             options_.sharingMaxClients);
    } catch (const ComError&) {
        writeLogLine("Error in start connection sharing. Please close all other applications "
                     "that use connection sharing and try again.");
        throw ErrorCode(35);
    }
    writeLogLine("Connection sharing started.");
}

// A step closed the connection and the run goes on: the same connection
// again, shared again on the same port; the tracing software was connected
// once already, so there is no second prompt.
void GeneratorApp::reopenConnection(const ComPtr<IConnection>& connection,
                                    const ComPtr<IConnectionSharing>& sharing) {
    call(connection, &IConnection::Open, options_.connectionString);
    connectionClosed_ = false;
    writeLogLine("Connection reopened.");
    if (options_.shareConnection)
        startSharing(sharing);
}

void GeneratorApp::run() {
    // Opening: any failure here ends the run.
    auto packageData = getAs<IProductData>(product_, &IProduct::get_DataServices);
    auto packageLoader =
        getAs<IVariantPackageLoader>(packageData, &IProductData::get_VariantPackage);
    call(packageLoader, &IVariantPackageLoader::Configure, 0);

    auto connection = connectionOf(product_);
    call(connection, &IConnection::Open, options_.connectionString);
    connectionClosed_ = false;
    writeLogLine("Connection opened.");

    ComPtr<IConnectionSharing> sharing;
    if (options_.shareConnection) {
        sharing = get(connection, &IConnection::get_Sharing);
        startSharing(sharing);
        saveStatusPosition();
        if (!waitForSpaceBar("Connect tracing software to shared connection now. Press Space bar "
                             "to continue.")) {
            const std::string noInput = "no console input: continuing without waiting";
            writeLine(noInput);
            writeLogLine(noInput);
        }
    }

    // A failed variant: under -a the run ends with the same failure, after
    // the connection is closed; otherwise the package is recorded and the
    // loop goes on. A step that raised an ErrorCode has shown its own line.
    auto failVariant = [&](const std::string& path, const ComError* comFailure) {
        if (options_.abortOnFirstFailure) {
            // The report reads what it needs while the connection is open.
            completeVariantReport();
            try {
                closeConnection();
            } catch (const ComError&) {
                // The failure that ended the run is the one to report.
            }
            throw;
        }
        failedVariants_.push_back(path);
        if (comFailure)
            showError(label_, comErrorText(*comFailure));
        endConsoleLine();
        endVariantReport();
    };

    // A run that ends early without -a still leaves the list of the packages
    // failed so far, the one whose failure ended the run included.
    const std::string* unfinished = nullptr;
    OnEarlyEnd keepFailedList([&] {
        if (options_.abortOnFirstFailure)
            return;
        if (unfinished)
            failedVariants_.push_back(*unfinished);
        announceFailedList(writeFailedVariantsList());
    });

    const auto& packages = options_.variantPackages;
    const size_t count = packages.size();
    for (size_t index = 0; index < count; ++index) {
        unfinished = nullptr;
        if (connectionClosed_)
            reopenConnection(connection, sharing);
        const std::string& path = packages[index];
        unfinished = &path;
        const bool last = index + 1 == count;
        label_ = variantLabel(path, index + 1, count);
        saveStatusPosition();
        beginVariantReport(path, index + 1, count);

        try {
            reportStep("load_package", [&] {
                loadVariantPackage(path);
                options_.firstImageByte = readFirstImageByte();
            });
        } catch (const ComError& e) {
            failVariant(path, &e);
            continue;
        }

        // The product's mode before the steps; a failure here ends the run.
        ComPtr<IProductMode> productMode;
        LONG savedMode = kNoMode;
        reportStep("read_mode", [&] {
            productMode = productModeOf(product_);
            savedMode = get(productMode, &IProductMode::get_CurrentMode);
        });

        try {
            if (options_.writeSimLock)
                reportStep("sim_lock", [&] { runSimLockStep(); });
            reportStep("flashing_and_settings", [&] { runFlashingAndSettingsStep(); });
            reportStep("spr", [&] {
                readSwVersion();
                runSprStep(options_.sprFolder() + sprFileName());
            });
        } catch (const ComError& e) {
            failVariant(path, &e);
            continue;
        } catch (const ErrorCode&) {
            failVariant(path, nullptr);
            continue;
        }

        try {
            reportStep("power_cycle_or_mode_restore", [&] {
                if (options_.powerDownBetweenVariants && !last) {
                    showStatus(label_ + "Power down.");
                    setPower(product_, kPowerDown);
                    Sleep(static_cast<DWORD>(options_.powerDownTimeMs));
                    showStatus(label_ + "Power up.");
                    setPower(product_, kPowerUp);
                } else if (savedMode != kNoMode) {
                    call(productMode, &IProductMode::SetMode, savedMode);
                }
            });
        } catch (const ComError& e) {
            failVariant(path, &e);
            continue;
        }
        // Code 32 of this wait ends the run, with or without -a.
        reportStep("online_wait", [&] { waitForOnline(); });
        showSuccess(label_, "done.");
        endConsoleLine();
        endVariantReport();
    }
    keepFailedList.dismiss();

    // Closing: the failed list, the summary, sharing stop and close.
    finishBatchSummary(count);

    // A step may have closed the connection on the last package already.
    if (connectionClosed_)
        return;
    if (options_.shareConnection) {
        call(sharing, &IConnectionSharing::Stop);
        writeLogLine("Connection sharing stopped.");
    }
    call(connection, &IConnection::Close);
    writeLogLine("Connection closed.");
}

} // namespace quarn
