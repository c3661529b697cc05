#pragma once

#include "root/SimObject.h"

#include <memory>
#include <string>
#include <vector>

namespace sim {

// One data item and its status (result 2 = success). Until the work that
// processes it has run, its result is 0.
struct ItemState {
    std::string name;
    std::string version;
    long result = 0;
    long errorCode = 0;
    std::string message;
};

// A list of data items (settings or verification items), numbered from 1.
class DataItems : public SimObject<IDataItems> {
  public:
    // `origin` is the object whose operation made the list (a flasher, a generator).
    DataItems(SessionPtr session, std::vector<ItemState> items, const void* origin = nullptr);

    STDMETHODIMP get_Count(LONG* count) override;
    STDMETHODIMP Item(LONG index, IDataItem** item) override;

    // Sets every item's status from the profile entries "<prefix><name>".
    void applyResults(const std::string& prefix);
    std::vector<ItemState> snapshot();
    // The list behind an IDataItems of this DLL; raises SimError for a foreign one.
    static quarn::ComPtr<DataItems> of(IDataItems* items);
    // The list behind `items`; with the strict rule "object_origins" it must
    // have been made by `origin` (else SimError naming `what`).
    static quarn::ComPtr<DataItems> from(IDataItems* items, const void* origin,
                                         const std::string& what);
    const void* origin() const { return origin_; }

  protected:
    HRESULT queryOther(REFIID iid, void** out) override;

  private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<ItemState>> items_;
    const void* origin_;
};

} // namespace sim
