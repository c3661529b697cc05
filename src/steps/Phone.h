#pragma once

#include "core/PhoneChangeSet.h"
#include "productapi/ComPtr.h"
#include "steps/Stopping.h"

#include <ProductApi.h>

#include <cstdint>

namespace quarn {

class VariantScreen;

// The run's connection to the phone and its sharing, while the run holds them.
struct PhoneConnection {
    ComPtr<IConnection> connection;
    ComPtr<IConnectionSharing> sharing;
    bool sharingStarted = false;
    bool closed = false; // closed since it was last opened
};

// The phone of a run: the Product API's product object with the connection,
// mode, power and online services that the steps use, and what the package
// under way has changed on the phone, for a stop at once.
class Phone {
  public:
    // The product of the loaded Product API and how the run uses it.
    void begin(ComPtr<IProduct> product, std::int32_t onlineTimeoutMs, bool shareConnection);
    // Releases every object of the Product API that it holds.
    void release();

    const ComPtr<IProduct>& product() const { return product_; }
    PhoneConnection& connection() { return connection_; }
    PhoneChanges& changes() { return changes_; }
    // What the phone holds of the run's changes, sharing included, as a
    // station is told it.
    PhoneChangeSet made() const;

    // Waits until the phone is online; shows the error line on `screen` and
    // raises ErrorCode 32 when it is not.
    void waitForOnline(VariantScreen& screen);
    // Closes the connection after a failure: stops sharing (while it runs)
    // and closes, when the connection reports itself open.
    void closeConnection();
    // The power control, reached through the product's services.
    ComPtr<IPowerControl> powerControl() const;
    // 0 powers the phone down, 1 up. The phone's changes say it is powered
    // down from just before the call that powers it down until just before
    // the one that powers it up: reach `power` first.
    void setPower(const ComPtr<IPowerControl>& power, LONG state);

  private:
    ComPtr<IProduct> product_;
    std::int32_t onlineTimeoutMs_ = 0;
    bool shareConnection_ = false;
    PhoneConnection connection_;
    PhoneChanges changes_;
};

} // namespace quarn
