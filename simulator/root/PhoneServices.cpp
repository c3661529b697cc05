// State, control, security and power services of the simulated phone.

#include "root/Objects.h"
#include "root/SimObject.h"

#include "productapi/ByteArray.h"
#include "productapi/ComError.h"

namespace sim {

namespace {

constexpr long kFlashMode = 3;
constexpr long kRdCertified = 1;
constexpr long kSimLockInfoImei = 65;
constexpr size_t kSimLockParameterCount = 112;

// --- state ---

class ProductMode : public SimObject<IProductMode> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_CurrentMode(LONG* mode) override {
        return opOut<IProductMode>("IProductMode.CurrentMode", "", mode,
                                   [&] { *mode = readMode(); });
    }
    STDMETHODIMP QueryMode(LONG* mode) override {
        return opOut<IProductMode>("IProductMode.QueryMode", "", mode, [&] { *mode = readMode(); });
    }
    STDMETHODIMP SetMode(LONG mode) override {
        return op<IProductMode>("IProductMode.SetMode", args(mode), [&] {
            session().requireOnline();
            if (mode < 0)
                fail("Invalid product mode " + std::to_string(mode), E_INVALIDARG);
            std::lock_guard lock(session().mutex);
            session().mode = mode;
        });
    }
    STDMETHODIMP WaitForOnline(LONG timeoutMs, LONG* mode) override {
        return opOut<IProductMode>("IProductMode.WaitForOnline", args(timeoutMs), mode, [&] {
            session().requireConnection();
            std::lock_guard lock(session().mutex);
            if (!session().powered || !session().profile().flag("online", true))
                fail("The product did not come online within " + std::to_string(timeoutMs) + " ms");
            session().online = true;
            *mode = session().mode;
        });
    }

  private:
    // -1 when the product has no valid state (offline or powered down).
    long readMode() {
        session().requireConnection();
        std::lock_guard lock(session().mutex);
        return session().online && session().powered ? session().mode : -1;
    }
};

class ProductInformation : public SimObject<IProductInformation> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP GetInfo(LONG id, BSTR* text) override {
        return opOut<IProductInformation>("IProductInformation.GetInfo", args(id), text, [&] {
            session().requireOnline();
            const Profile& profile = session().profile();
            std::string key = "info." + std::to_string(id);
            if (id == kSimLockInfoImei)
                *text = makeBstr(profile.text(key, profile.text("imei", "356938035643809")));
            else if (auto infos = profile.withPrefix("info."); infos.count(std::to_string(id)))
                *text = makeBstr(infos[std::to_string(id)]);
            else
                fail("The product has no information text " + std::to_string(id), E_INVALIDARG);
        });
    }
};

class Identity : public SimObject<IProductLabel, IProductIdentity> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_ProductType(BSTR* type) override {
        return opOut<IProductLabel>("IProductLabel.ProductType", "", type, [&] {
            session().requireOnline();
            *type = makeBstr(session().profile().text("product_type", "RM-1234"));
        });
    }
    STDMETHODIMP get_ProductId(BSTR* id) override {
        return opOut<IProductLabel>("IProductLabel.ProductId", "", id, [&] {
            session().requireOnline();
            *id = makeBstr(session().profile().text("product_id", "004401ABCDEF012"));
        });
    }
    STDMETHODIMP get_FirstSchemeSupported(VARIANT_BOOL* supported) override {
        return opOut<IProductIdentity>("IProductIdentity.FirstSchemeSupported", "", supported, [&] {
            session().requireOnline();
            *supported =
                session().profile().flag("first_scheme", true) ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    STDMETHODIMP get_SecondSchemeSupported(VARIANT_BOOL* supported) override {
        return opOut<IProductIdentity>(
            "IProductIdentity.SecondSchemeSupported", "", supported, [&] {
                session().requireOnline();
                *supported =
                    session().profile().flag("second_scheme", true) ? VARIANT_TRUE : VARIANT_FALSE;
            });
    }
};

class IdentityServices : public SimObject<IIdentityServices> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_Identity(IUnknown** identity) override {
        return opOut<IIdentityServices>("IIdentityServices.Identity", "", identity, [&] {
            *identity = static_cast<IProductLabel*>(new Identity(sessionPtr()));
        });
    }
};

class StateServices : public SimObject<IStateServices> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_Mode(IProductMode** mode) override {
        return opOut<IStateServices>("IStateServices.Mode", "", mode,
                                     [&] { *mode = new ProductMode(sessionPtr()); });
    }
    STDMETHODIMP get_Information(IProductInformation** information) override {
        return opOut<IStateServices>("IStateServices.Information", "", information,
                                     [&] { *information = new ProductInformation(sessionPtr()); });
    }
    STDMETHODIMP get_IdentityServices(IIdentityServices** services) override {
        return opOut<IStateServices>("IStateServices.IdentityServices", "", services,
                                     [&] { *services = new IdentityServices(sessionPtr()); });
    }
};

// --- control ---

class ModeControl : public SimObject<IModeControl> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP SetAdlLoaderPath(BSTR folder) override {
        return op<IModeControl>("IModeControl.SetAdlLoaderPath", args(folder), [] {});
    }
    STDMETHODIMP EnterFlashMode(BSTR platform) override {
        return op<IModeControl>("IModeControl.EnterFlashMode", args(platform), [&] {
            if (!platform || !*platform)
                fail("No platform given", E_INVALIDARG);
            session().requireOnline();
            std::lock_guard lock(session().mutex);
            session().mode = kFlashMode;
        });
    }
    STDMETHODIMP Restart() override {
        return op<IModeControl>("IModeControl.Restart", "", [&] {
            session().requireConnection();
            std::lock_guard lock(session().mutex);
            session().online = false;
            session().mode = session().profile().number("mode", 1);
        });
    }
};

class Commands : public SimObject<ICommands> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP Execute(BSTR command) override {
        return op<ICommands>("ICommands.Execute", args(command), [&] {
            if (!command || !*command)
                fail("No command given", E_INVALIDARG);
            session().requireOnline();
        });
    }
};

// The certificate target that matches the product's identity flags, or -1 when none does.
long expectedTarget(const Profile& profile) {
    bool first = profile.flag("first_scheme", true);
    bool second = profile.flag("second_scheme", true);
    if (first && second)
        return 2;
    if (second)
        return 0;
    if (first)
        return 1;
    return -1;
}

class Certificates : public SimObject<ICertificates> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP Write(BSTR type, VARIANT data, LONG target) override {
        std::vector<std::uint8_t> bytes;
        bool isByteArray = data.vt == (VT_ARRAY | VT_UI1);
        if (isByteArray) {
            try {
                bytes = quarn::byteArrayElements(data);
            } catch (const quarn::ComError&) {
                isByteArray = false;
            }
        }
        std::string shown = isByteArray ? std::to_string(bytes.size()) + " bytes fnv1a32 " +
                                              hexCode(static_cast<long>(fnv1a32(bytes)))
                                        : "not a byte array";
        return op<ICertificates>("ICertificates.Write", args(type, shown, target), [&] {
            checkRequest(type, target);
            if (!isByteArray || bytes.empty())
                fail("The certificate must be a non-empty array of bytes (VT_ARRAY | VT_UI1)",
                     E_INVALIDARG);
            std::lock_guard lock(session().mutex);
            session().certified = kRdCertified;
        });
    }
    STDMETHODIMP Erase(BSTR type, LONG target) override {
        return op<ICertificates>("ICertificates.Erase", args(type, target), [&] {
            checkRequest(type, target);
            std::lock_guard lock(session().mutex);
            session().certified = 0;
        });
    }

  private:
    void checkRequest(BSTR type, long target) {
        if (utf8(type) != "R&D")
            fail("Unknown certificate type " + utf8(type), E_INVALIDARG);
        session().requireOnline();
        long expected = expectedTarget(session().profile());
        if (target != expected)
            fail("Certificate target " + std::to_string(target) +
                 " does not match the product (expected " + std::to_string(expected) + ")");
    }
};

class ControlServices : public SimObject<IControlServices> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_ModeControl(IModeControl** control) override {
        return opOut<IControlServices>("IControlServices.ModeControl", "", control,
                                       [&] { *control = new ModeControl(sessionPtr()); });
    }
    STDMETHODIMP get_Commands(ICommands** commands) override {
        return opOut<IControlServices>("IControlServices.Commands", "", commands,
                                       [&] { *commands = new Commands(sessionPtr()); });
    }
    STDMETHODIMP get_Certificates(ICertificates** certificates) override {
        return opOut<IControlServices>("IControlServices.Certificates", "", certificates,
                                       [&] { *certificates = new Certificates(sessionPtr()); });
    }
};

// --- security ---

// Checks the SIM lock parameter array: VT_ARRAY | VT_I1, one dimension, 112
// elements, the first eight 1, 0, 0, 0, 2, 0, 0, 0.
void checkSimLockParameters(const VARIANT& parameters) {
    if (parameters.vt != (VT_ARRAY | VT_I1) || !parameters.parray ||
        SafeArrayGetDim(parameters.parray) != 1)
        fail("SIM lock parameters must be a one-dimensional VT_I1 array", E_INVALIDARG);
    std::vector<std::uint8_t> values;
    try {
        values = quarn::byteArrayElements(parameters);
    } catch (const quarn::ComError&) {
        fail("SIM lock parameters cannot be read", E_INVALIDARG);
    }
    static const std::uint8_t head[] = {1, 0, 0, 0, 2, 0, 0, 0};
    if (values.size() != kSimLockParameterCount)
        fail("SIM lock parameters must have 112 elements, not " + std::to_string(values.size()),
             E_INVALIDARG);
    if (!std::equal(std::begin(head), std::end(head), values.begin()))
        fail("SIM lock parameters must start with 1, 0, 0, 0, 2, 0, 0, 0", E_INVALIDARG);
}

class Security : public SimObject<ISecurity> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_RdCertificationStatus(LONG* status) override {
        return opOut<ISecurity>("ISecurity.RdCertificationStatus", "", status, [&] {
            session().requireOnline();
            std::lock_guard lock(session().mutex);
            *status = session().certified;
        });
    }
    STDMETHODIMP WriteSimLock(BSTR simLockPath, VARIANT parameters) override {
        return op<ISecurity>("ISecurity.WriteSimLock", args(simLockPath), [&] {
            session().requireOnline();
            {
                std::lock_guard lock(session().mutex);
                if (session().certified != kRdCertified)
                    fail("The product is not R&D certified: SIM lock refused");
            }
            checkSimLockParameters(parameters);
            DWORD attributes =
                simLockPath ? GetFileAttributesW(simLockPath) : INVALID_FILE_ATTRIBUTES;
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
                fail("SIM lock file not found: " + utf8(simLockPath),
                     HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        });
    }
};

class SecurityServices : public SimObject<ISecurityServices, IProductSecurity> {
  public:
    using SimObject::SimObject;

    // Both interfaces name this property alike; one implementation serves both.
    STDMETHODIMP get_Security(ISecurity** security) override {
        return opOut<ISecurityServices>("ISecurityServices.Security", "", security,
                                        [&] { *security = new Security(sessionPtr()); });
    }
};

// --- power ---

class PowerControl : public SimObject<IPowerControl> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP SetPower(LONG state) override {
        return op<IPowerControl>("IPowerControl.SetPower", args(state), [&] {
            if (state != 0 && state != 1)
                fail("Invalid power state " + std::to_string(state), E_INVALIDARG);
            session().requireConnection();
            std::lock_guard lock(session().mutex);
            session().powered = state == 1;
            session().online = false;
        });
    }
};

class PowerServices : public SimObject<IPowerServices> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_PowerControl(IPowerControl** control) override {
        return opOut<IPowerServices>("IPowerServices.PowerControl", "", control,
                                     [&] { *control = new PowerControl(sessionPtr()); });
    }
};

} // namespace

IStateServices* newStateServices(SessionPtr session) {
    return new StateServices(std::move(session));
}
IControlServices* newControlServices(SessionPtr session) {
    return new ControlServices(std::move(session));
}
IUnknown* newSecurityServices(SessionPtr session) {
    return static_cast<ISecurityServices*>(new SecurityServices(std::move(session)));
}
IPowerServices* newPowerServices(SessionPtr session) {
    return new PowerServices(std::move(session));
}

} // namespace sim
