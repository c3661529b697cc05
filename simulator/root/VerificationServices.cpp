// SPR generation: verification data items, progress events, and the SPR file
// written as an OLE compound file.

#include "root/DataItems.h"
#include "root/EventSource.h"
#include "root/Objects.h"

#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>

namespace sim {

namespace {

// CreateDataItems refuses any other profile name.
const char kVerificationProfile[] = "SimpleProductVerification";

// Names and versions are more than labels: writeSprFile builds the stream names from them and
// picks the content by name, so a renamed item changes the file.
std::vector<ItemState> verificationItems() {
    std::vector<ItemState> items;
    for (const auto& [name, version] :
         {std::pair{"ProductIdentityVerifier", "1"}, std::pair{"SwVersionVerifier", "1"},
          std::pair{"RdCertificationVerifier", "2"}, std::pair{"SimLockVerifier", "1"}})
        items.push_back(ItemState{name, version, 0, 0, ""});
    return items;
}

// One HRESULT carries both steps: the write is tried only if the stream was created, and either
// failure raises the same message with its own code. Child streams must be opened with exclusive
// sharing. The content goes in as raw bytes, without a terminating null.
void writeStream(IStorage* storage, const std::string& name, const std::string& content) {
    quarn::ComPtr<IStream> stream;
    HRESULT hr = storage->CreateStream(wide(name).c_str(),
                                       STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                       stream.put());
    if (SUCCEEDED(hr))
        hr = stream->Write(content.data(), static_cast<ULONG>(content.size()), nullptr);
    if (FAILED(hr))
        fail("Cannot write the stream " + name + " of the SPR file", hr);
}

// Filled at the start of Generate, so the file shows the phone as it was before the progress
// events went out.
struct PhoneData {
    std::string productType;
    std::string productId;
    std::string imei;
    std::string rdStatus;
};

void writeSprFile(const std::wstring& path, const PhoneData& phone,
                  const std::vector<ItemState>& items) {
    quarn::ComPtr<IStorage> storage;
    // An existing file at this path is replaced. The storage is opened in direct mode, so no
    // Commit is needed, and it closes when the pointer releases it. An error in a later stream
    // leaves the file with the streams written so far.
    HRESULT hr = StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                  0, storage.put());
    if (FAILED(hr))
        fail("Cannot create the SPR file " + utf8(path), hr);
    writeStream(storage.get(), "ProductData.xml",
                "<?xml version=\"1.0\"?><ProductData><ProductType>" + phone.productType +
                    "</ProductType><ProductId>" + phone.productId + "</ProductId><Imei>" +
                    phone.imei + "</Imei></ProductData>");
    for (const ItemState& item : items) {
        // Item SwVersionVerifier with version 1 becomes SwVersionVerifier_v1.xml. Compound files
        // allow at most 31 characters in a name; ProductIdentityVerifier_v1.xml already takes 30,
        // so there is hardly room for a longer item name or version.
        std::string name = item.name + "_v" + item.version + ".xml";
        // The certification item reports the phone's status text; its numeric result is not
        // written.
        std::string body =
            item.name == "RdCertificationVerifier"
                ? "<RdCertificationStatus>" + phone.rdStatus + "</RdCertificationStatus>"
                : "<Result>" + std::to_string(item.result) + "</Result>";
        writeStream(storage.get(), name,
                    "<?xml version=\"1.0\"?><SettingsData><" + item.name + ">" + body + "</" +
                        item.name + "></SettingsData>");
    }
}

// Clients subscribe through FindConnectionPoint, create an item list, then pass that list to
// Generate, which reports progress to the subscribers and writes the file.
class SprGenerator : public SimObject<ISprGenerator, IConnectionPointContainer> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP CreateDataItems(LONG first, LONG second, BSTR profile,
                                 IDataItems** items) override {
        return opOut<ISprGenerator>(
            "ISprGenerator.CreateDataItems", args(first, second, profile), items, [&] {
                // Arguments are checked before the phone's state, so a wrong profile name is
                // reported even when the phone is offline. The new list receives `this` as its
                // owner, which Generate later passes to DataItems::from along with the list.
                if (utf8(profile) != kVerificationProfile)
                    fail("Unknown verification profile " + utf8(profile), E_INVALIDARG);
                session().requireConstant("first data item argument", first, {1});
                session().requireConstant("second data item argument", second, {0});
                session().requireOnline();
                *items = new DataItems(sessionPtr(), verificationItems(), this);
            });
    }
    STDMETHODIMP Generate(BSTR sprPath, IDataItems* items, LONG flags) override {
        return op<ISprGenerator>(
            "ISprGenerator.Generate", args(sprPath, std::string("items"), flags), [&] {
                // A null BSTR and an empty one mean the same in COM, so both are refused.
                if (!sprPath || !*sprPath)
                    fail("No SPR file path given", E_INVALIDARG);
                session().requireConstant("generation flags", flags, {0});
                quarn::ComPtr<DataItems> list = DataItems::from(
                    items, this, "this generator's (ISprGenerator.CreateDataItems)");
                session().requireOnline();
                const Profile& profile = session().profile();
                // The values must follow the field order of PhoneData: all four are strings, so a
                // swap would still compile.
                PhoneData phone{session().identityText("product_type", "RM-1234"),
                                session().identityText("product_id", "004401ABCDEF012"),
                                profile.text("imei", "356938035643809"),
                                profile.text("spr_rd_status", "True")};
                // This snapshot supplies only the names and the count for the progress events;
                // results are not applied yet.
                std::vector<ItemState> states = list->snapshot();
                std::vector<Event> progress{{9, {textArg("Reading product data"), textArg("")}}};
                // Four items give "1 of 4" to "4 of 4", and six events in all with the reading and
                // writing steps.
                for (size_t i = 0; i < states.size(); ++i)
                    progress.push_back({9,
                                        {textArg("Verifying " + states[i].name),
                                         textArg(std::to_string(i + 1) + " of " +
                                                 std::to_string(states.size()))}});
                progress.push_back({9, {textArg("Writing SPR file"), textArg(utf8(sprPath))}});
                // The events, including "Writing SPR file", are handed over before the file is
                // created, so a client cannot take that event as proof that the file exists.
                deliverEvents(profile, events_, std::move(progress));
                list->applyResults("verification.");
                // A fresh snapshot is needed here: `states` was taken before applyResults and
                // would put the old results into the file.
                writeSprFile(sprPath, phone, list->snapshot());
            });
    }

    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Neither connection point method goes through op, so the session's gate is not involved in
    // subscribing. An identifier other than the generator's event interface gets
    // CONNECT_E_NOCONNECTION and a null point.
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        if (iid != DIID_ISprGeneratorEvents)
            return CONNECT_E_NOCONNECTION;
        *point = newConnectionPoint(this, events_);
        return S_OK;
    }

  private:
    // The same sinks object goes to the connection points and to deliverEvents, which links a
    // subscription to the events of Generate.
    std::shared_ptr<EventSinks> events_ = std::make_shared<EventSinks>(DIID_ISprGeneratorEvents);
};

class VerificationServices : public SimObject<IVerificationServices> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_Generator(IUnknown** generator) override {
        // Each read creates a separate generator with its own event sinks, so a client has to
        // subscribe, create items and generate on the same one.
        return opOut<IVerificationServices>("IVerificationServices.Generator", "", generator, [&] {
            *generator = static_cast<ISprGenerator*>(new SprGenerator(sessionPtr()));
        });
    }
};

} // namespace

IUnknown* newVerificationServices(SessionPtr session) {
    return static_cast<IVerificationServices*>(new VerificationServices(std::move(session)));
}

} // namespace sim
