/*
 * Implements the root object of a simulated session. Each service getter runs through the
 * session's gate and creates a service object on the same session, while the release getters
 * answer with text from the profile. Profile flags can withhold either public interface. The free
 * functions at the end create a root or, given only an IUnknown, get back to the Root behind it by
 * querying a private identifier.
 */
#include "root/Objects.h"
#include "root/SimObject.h"

namespace sim {

namespace {

// Private identifier that hands out the implementation object of a root.
const IID kRootImplementation = {
    0x6a0f93d2, 0x1b7e, 0x4c55, {0xb3, 0x28, 0x7d, 0x90, 0x4e, 0x1c, 0xa6, 0x0f}};

// The root object: IProduct and IReleaseInfo, each offered unless the profile says otherwise.
class Root : public SimObject<IProduct, IReleaseInfo> {
  public:
    using SimObject::SimObject;

    // The lambda writes through `out` unchecked because opOut has already rejected a null pointer
    // before calling it. Handing on sessionPtr() makes the service share this root's phone state,
    // and the other service getters work the same way.
    STDMETHODIMP get_ConnectionServices(IConnectionServices** out) override {
        return opOut<IProduct>("IProduct.ConnectionServices", "", out,
                               [&] { *out = newConnectionServices(sessionPtr()); });
    }
    STDMETHODIMP get_DataServices(IUnknown** out) override {
        return opOut<IProduct>("IProduct.DataServices", "", out,
                               [&] { *out = newDataServices(sessionPtr()); });
    }
    STDMETHODIMP get_FlashServices(IFlashServices** out) override {
        return opOut<IProduct>("IProduct.FlashServices", "", out,
                               [&] { *out = newFlashServices(sessionPtr()); });
    }
    STDMETHODIMP get_ControlServices(IControlServices** out) override {
        return opOut<IProduct>("IProduct.ControlServices", "", out,
                               [&] { *out = newControlServices(sessionPtr()); });
    }
    STDMETHODIMP get_StateServices(IStateServices** out) override {
        return opOut<IProduct>("IProduct.StateServices", "", out,
                               [&] { *out = newStateServices(sessionPtr()); });
    }
    STDMETHODIMP get_SecurityServices(IUnknown** out) override {
        return opOut<IProduct>("IProduct.SecurityServices", "", out,
                               [&] { *out = newSecurityServices(sessionPtr()); });
    }
    STDMETHODIMP get_PowerServices(IPowerServices** out) override {
        return opOut<IProduct>("IProduct.PowerServices", "", out,
                               [&] { *out = newPowerServices(sessionPtr()); });
    }
    STDMETHODIMP get_VerificationServices(IUnknown** out) override {
        return opOut<IProduct>("IProduct.VerificationServices", "", out,
                               [&] { *out = newVerificationServices(sessionPtr()); });
    }

    STDMETHODIMP get_ReleaseName(BSTR* out) override {
        return opOut<IReleaseInfo>("IReleaseInfo.ReleaseName", "", out, [&] {
            *out = textResult("IReleaseInfo.ReleaseName",
                              session().profile().text("release_name", "Product API Simulator"));
        });
    }
    STDMETHODIMP get_ReleaseVersion(BSTR* out) override {
        return opOut<IReleaseInfo>("IReleaseInfo.ReleaseVersion", "", out, [&] {
            *out = textResult("IReleaseInfo.ReleaseVersion",
                              session().profile().text("release_version", "1.0.0"));
        });
    }

    long operationCount() { return session().gate().count(); }
    SessionPtr sessionOfRoot() { return sessionPtr(); }

  protected:
    // Stores a plain Root pointer, not an interface pointer, so operationCountOf and sessionOf can
    // cast the void pointer straight back to Root. Storing one of the interfaces here would break
    // those casts.
    HRESULT queryOther(REFIID iid, void** out) override {
        if (iid != kRootImplementation)
            return E_NOINTERFACE;
        // QueryInterface has to hand out a reference of its own; the callers below take it over
        // with attach.
        AddRef();
        *out = this;
        return S_OK;
    }
    // The const_cast is needed because session() is not const; only the profile is read. With
    // offer_product set to false, IID_IProduct gives false here while IID_IReleaseInfo still
    // follows its own flag.
    bool offers(REFIID iid) const override {
        const Profile& profile = const_cast<Root*>(this)->session().profile();
        if (iid == IID_IProduct)
            return profile.flag("offer_product", true);
        if (iid == IID_IReleaseInfo)
            return profile.flag("offer_release_info", true);
        return true;
    }
};

} // namespace

// A null root, or an object that does not know the private identifier, counts as 0 operations.
long operationCountOf(IUnknown* root) {
    void* object = nullptr;
    if (!root || FAILED(root->QueryInterface(kRootImplementation, &object)))
        return 0;
    auto owned = quarn::ComPtr<Root>::attach(static_cast<Root*>(object));
    return owned->operationCount();
}

SessionPtr sessionOf(IUnknown* root) {
    void* object = nullptr;
    if (!root || FAILED(root->QueryInterface(kRootImplementation, &object)))
        return nullptr;
    // The session pointer is returned by value, so the caller keeps the session alive even after
    // `owned` drops its reference to the root.
    auto owned = quarn::ComPtr<Root>::attach(static_cast<Root*>(object));
    return owned->sessionOfRoot();
}

// Root reaches IUnknown through more than one interface, so the cast to IProduct settles which one
// is returned.
IUnknown* newRoot(SessionPtr session) {
    return static_cast<IProduct*>(new Root(std::move(session)));
}

} // namespace sim
