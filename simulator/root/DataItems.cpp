/*
 * Keeps a list of data items and hands out views of it that stay current while the list is alive
 * in any of them. Each item's state is shared between the list and the DataItem objects made from
 * it, and one mutex, the list's, guards all of them. An operation typically takes the list with
 * of() or from(), reads it through snapshot() and finally writes the outcome with applyResults().
 * Items see that outcome at once, whereas a status object keeps the values it was created with.
 */
#include "root/DataItems.h"

namespace sim {

namespace {

// Private identifier that hands out the implementation object of a list.
const IID kDataItemsImplementation = {
    0x3c1f2a57, 0x9e0b, 0x4d6a, {0x8f, 0x11, 0x52, 0x6e, 0x0a, 0x7b, 0xc3, 0x94}};

// Holds its own copy of the state, which nothing changes after construction, so the getters need
// no lock. A client must read the item's Status again to see results applied later.
class DataItemStatus : public SimObject<IDataItemStatus> {
  public:
    DataItemStatus(SessionPtr session, ItemState state)
        : SimObject(std::move(session)), state_(std::move(state)) {}

    STDMETHODIMP get_Result(LONG* result) override {
        return opOut<IDataItemStatus>("IDataItemStatus.Result", "", result,
                                      [&] { *result = state_.result; });
    }
    STDMETHODIMP get_ErrorCode(LONG* code) override {
        return opOut<IDataItemStatus>("IDataItemStatus.ErrorCode", "", code,
                                      [&] { *code = state_.errorCode; });
    }
    STDMETHODIMP get_Message(BSTR* message) override {
        return opOut<IDataItemStatus>("IDataItemStatus.Message", "", message, [&] {
            *message = textResult("IDataItemStatus.Message", state_.message);
        });
    }

  private:
    ItemState state_;
};

class DataItem : public SimObject<IDataItem> {
  public:
    DataItem(SessionPtr session, std::shared_ptr<ItemState> state, std::mutex& mutex)
        : SimObject(std::move(session)), state_(std::move(state)), mutex_(mutex) {}

    STDMETHODIMP get_Name(BSTR* name) override {
        return opOut<IDataItem>("IDataItem.Name", "", name,
                                [&] { *name = textResult("IDataItem.Name", current().name); });
    }
    STDMETHODIMP get_Version(BSTR* version) override {
        return opOut<IDataItem>("IDataItem.Version", "", version, [&] {
            *version = textResult("IDataItem.Version", current().version);
        });
    }
    STDMETHODIMP get_Status(IDataItemStatus** status) override {
        return opOut<IDataItem>("IDataItem.Status", "", status,
                                [&] { *status = new DataItemStatus(sessionPtr(), current()); });
    }

  private:
    // Copies the whole state under the list's mutex, so a reader cannot see a new result paired
    // with an old message while applyResults is running.
    ItemState current() {
        std::lock_guard lock(mutex_);
        return *state_;
    }

    std::shared_ptr<ItemState> state_;
    // The list's mutex; the item holds the list alive through `owner_`.
    std::mutex& mutex_;

  public:
    // Set by DataItems::Item right after construction; until then nothing ties the borrowed mutex
    // to a living list.
    quarn::ComPtr<IDataItems> owner_;
};

} // namespace

DataItems::DataItems(SessionPtr session, std::vector<ItemState> items, const void* origin)
    : SimObject(std::move(session)), origin_(origin) {
    // Every state gets its own shared allocation, which lets a DataItem refer to it directly.
    for (ItemState& item : items)
        items_.push_back(std::make_shared<ItemState>(std::move(item)));
}

STDMETHODIMP DataItems::get_Count(LONG* count) {
    return opOut<IDataItems>("IDataItems.Count", "", count, [&] {
        std::lock_guard lock(mutex_);
        *count = static_cast<LONG>(items_.size());
    });
}

STDMETHODIMP DataItems::Item(LONG index, IDataItem** item) {
    return opOut<IDataItems>("IDataItems.Item", args(index), item, [&] {
        std::lock_guard lock(mutex_);
        // With three items, indexes 1 to 3 are valid and map to positions 0 to 2; 0 and 4 are
        // refused.
        if (index < 1 || index > static_cast<LONG>(items_.size()))
            fail("No data item " + std::to_string(index) + " (items are numbered from 1)",
                 E_INVALIDARG);
        auto* created = new DataItem(sessionPtr(), items_[static_cast<size_t>(index - 1)], mutex_);
        created->owner_ = quarn::ComPtr<IDataItems>::share(this);
        *item = created;
    });
}

void DataItems::applyResults(const std::string& prefix) {
    auto entries = session().profile().withPrefix(prefix);
    std::lock_guard lock(mutex_);
    for (auto& item : items_) {
        // An item without a profile entry counts as processed successfully. These values also
        // overwrite whatever an earlier run left behind.
        item->result = 2;
        item->errorCode = 0;
        item->message = "OK";
        auto it = entries.find(item->name);
        if (it == entries.end())
            continue;
        // "RESULT [ERRORCODE [MESSAGE]]"
        std::string rest = trim(it->second);
        // For the entry "3 17 Bad block" the first cut gives result 3, the second error code 17,
        // and the remainder "Bad block" is the message, blanks included. When no blank is found,
        // substr takes the whole text. An entry with fewer parts ends with an empty message, not
        // with "OK", and a number that cannot be parsed becomes 0.
        size_t blank = rest.find_first_of(" \t");
        item->result = parseNumber(rest.substr(0, blank)).value_or(0);
        rest = blank == std::string::npos ? "" : trim(rest.substr(blank));
        blank = rest.find_first_of(" \t");
        item->errorCode = parseNumber(rest.substr(0, blank)).value_or(0);
        item->message = blank == std::string::npos ? "" : trim(rest.substr(blank));
    }
}

// Copies the states themselves, not the shared pointers, so the result does not change when
// applyResults runs later.
std::vector<ItemState> DataItems::snapshot() {
    std::lock_guard lock(mutex_);
    std::vector<ItemState> result;
    for (auto& item : items_)
        result.push_back(*item);
    return result;
}

HRESULT DataItems::queryOther(REFIID iid, void** out) {
    if (iid != kDataItemsImplementation)
        return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
}

quarn::ComPtr<DataItems> DataItems::of(IDataItems* items) {
    if (!items)
        fail("No data items given", E_POINTER);
    void* object = nullptr;
    // Only lists made by this class answer the private identifier, which is what makes the cast
    // below valid.
    if (FAILED(items->QueryInterface(kDataItemsImplementation, &object)))
        fail("The data items do not come from this Product API", E_INVALIDARG);
    return quarn::ComPtr<DataItems>::attach(static_cast<DataItems*>(object));
}

quarn::ComPtr<DataItems> DataItems::from(IDataItems* items, const void* origin,
                                         const std::string& what) {
    quarn::ComPtr<DataItems> list = of(items);
    // Origins are compared by address, so two objects of the same kind count as different origins.
    // Without the strict rule a list made elsewhere is accepted.
    if (list->origin() != origin && list->session().profile().strict("object_origins"))
        fail("The data items are not " + what, E_INVALIDARG);
    return list;
}

} // namespace sim
