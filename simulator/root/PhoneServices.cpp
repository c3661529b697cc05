// State, control, security and power services of the simulated phone.

#include "root/Objects.h"
#include "root/SimObject.h"

#include "productapi/ByteArray.h"
#include "productapi/ComError.h"

namespace sim {

namespace {

// Set by EnterFlashMode and compared in Certificates::checkRequest.
constexpr long kFlashMode = 3;
// Certificates::Write stores this value, Erase puts back 0, and WriteSimLock insists on it.
constexpr long kRdCertified = 1;
// The one information id for which GetInfo has fallbacks.
constexpr long kSimLockInfoImei = 65;
constexpr size_t kSimLockParameterCount = 112;
// What WaitForOnline adds to the time-out it is given when the package names none.
constexpr long long kDefaultOnlineTimeoutMs = 50000;
// The one platform whose flash mode serves certificate work, and the command
// that must come before it.
const char kCertificatePlatform[] = "QM7";
// Execute compares the whole command with this text, so other case or extra spaces do not turn
// tracing on.
const char kTraceOnCommand[] = "QM7 TRACE_ON";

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
    // Takes any non-negative mode without comparing it with known ones. Because the flash platform
    // is cleared, SetMode(3) alone does not satisfy the strict certificate check; that needs
    // EnterFlashMode.
    STDMETHODIMP SetMode(LONG mode) override {
        return op<IProductMode>("IProductMode.SetMode", args(mode), [&] {
            session().requireOnline();
            if (mode < 0)
                fail("Invalid product mode " + std::to_string(mode), E_INVALIDARG);
            // Mode, platform and online state change under one lock, so readers that take the
            // mutex do not see a new mode beside an old platform.
            std::lock_guard lock(session().mutex);
            session().mode = mode;
            session().flashPlatform.clear();
            // The product changes its mode and comes back online by itself;
            // until the next online wait it is not reachable.
            if (session().profile().strict("set_mode_offline"))
                session().online = false;
        });
    }
    // Simulates the wait by sleeping for the profile's boot time, then marks the product online
    // and reports its mode. It asks for a connection only, because this is the call that ends the
    // offline state left by Restart, SetPower or a strict SetMode.
    STDMETHODIMP WaitForOnline(LONG timeoutMs, LONG* mode) override {
        return opOut<IProductMode>("IProductMode.WaitForOnline", args(timeoutMs), mode, [&] {
            session().requireConnection();
            bool offline = false;
            {
                // The state is copied and the lock released, so that the Sleep below does not hold
                // up other calls that need the mutex.
                std::lock_guard lock(session().mutex);
                offline = !session().online;
            }
            const Profile& profile = session().profile();
            // The time-out given is added to the package's own one, which
            // these packages leave to the default.
            const long long limitMs = static_cast<long long>(timeoutMs) + kDefaultOnlineTimeoutMs;
            // A product that is already online has no boot time to wait for. With timeoutMs 10000
            // the limit is 60000: a boot time of 45000 sleeps 45 seconds and can succeed, while
            // 70000 fails without sleeping.
            const long bootMs = offline ? profile.number("boot_time_ms", 0) : 0;
            // A phone that boots too slowly fails at once instead of after the time-out.
            if (bootMs > 0 && bootMs <= limitMs)
                Sleep(static_cast<DWORD>(bootMs));
            std::lock_guard lock(session().mutex);
            // Power is read after the sleep, so a SetPower(0) made by another thread during the
            // wait is noticed. Setting the profile's online flag to false makes the wait fail
            // whatever the boot time.
            if (!session().powered || !profile.flag("online", true) || bootMs > limitMs)
                fail("The product did not come online within " + std::to_string(limitMs) + " ms");
            session().online = true;
            *mode = session().mode;
        });
    }

  private:
    // -1 when the product has no valid state (offline or powered down).
    long readMode() {
        // Asks for a connection but not for an online product, which is why an offline one yields
        // -1 instead of an error.
        session().requireConnection();
        std::lock_guard lock(session().mutex);
        return session().online && session().powered ? session().mode : -1;
    }
};

class ProductInformation : public SimObject<IProductInformation> {
  public:
    using SimObject::SimObject;

    // The texts come from the profile. Id 65 always finds one: the info.65 entry first, then imei,
    // then the built-in number. Any other id without an entry is an invalid argument.
    STDMETHODIMP GetInfo(LONG id, BSTR* text) override {
        return opOut<IProductInformation>("IProductInformation.GetInfo", args(id), text, [&] {
            session().requireOnline();
            const Profile& profile = session().profile();
            std::string key = "info." + std::to_string(id);
            if (id == kSimLockInfoImei)
                *text = textResult("IProductInformation.GetInfo",
                                   profile.text(key, profile.text("imei", "356938035643809")));
            else if (auto infos = profile.withPrefix("info."); infos.count(std::to_string(id)))
                *text = textResult("IProductInformation.GetInfo", infos[std::to_string(id)]);
            else
                fail("The product has no information text " + std::to_string(id), E_INVALIDARG);
        });
    }
};

// An identity flag: "NAME_value" gives the raw VARIANT_BOOL (any 16-bit
// value), else "NAME" gives VARIANT_TRUE or VARIANT_FALSE.
VARIANT_BOOL schemeFlag(const Profile& profile, const std::string& name) {
    // 0x10000 does not fit in 16 bits, so it can mark a missing entry without clashing with a real
    // value. A configured 1 is passed on as 1, which differs from VARIANT_TRUE (-1) and lets a
    // caller's handling of odd flags be exercised.
    long raw = profile.number(name + "_value", 0x10000);
    if (raw != 0x10000)
        return static_cast<VARIANT_BOOL>(raw);
    return profile.flag(name, true) ? VARIANT_TRUE : VARIANT_FALSE;
}

// One object carries both the label texts and the scheme flags, under two interfaces. Every
// property needs the product to be online.
class Identity : public SimObject<IProductLabel, IProductIdentity> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_ProductType(BSTR* type) override {
        return opOut<IProductLabel>("IProductLabel.ProductType", "", type, [&] {
            session().requireOnline();
            *type = textResult("IProductLabel.ProductType",
                               session().identityText("product_type", "RM-1234"));
        });
    }
    STDMETHODIMP get_ProductId(BSTR* id) override {
        return opOut<IProductLabel>("IProductLabel.ProductId", "", id, [&] {
            session().requireOnline();
            *id = textResult("IProductLabel.ProductId",
                             session().identityText("product_id", "004401ABCDEF012"));
        });
    }
    STDMETHODIMP get_FirstSchemeSupported(VARIANT_BOOL* supported) override {
        return opOut<IProductIdentity>("IProductIdentity.FirstSchemeSupported", "", supported, [&] {
            session().requireOnline();
            *supported = schemeFlag(session().profile(), "first_scheme");
        });
    }
    STDMETHODIMP get_SecondSchemeSupported(VARIANT_BOOL* supported) override {
        return opOut<IProductIdentity>(
            "IProductIdentity.SecondSchemeSupported", "", supported, [&] {
                session().requireOnline();
                *supported = schemeFlag(session().profile(), "second_scheme");
            });
    }
};

class IdentityServices : public SimObject<IIdentityServices> {
  public:
    using SimObject::SimObject;

    // With two interface bases the conversion to IUnknown would be ambiguous, so the cast goes
    // through IProductLabel.
    STDMETHODIMP get_Identity(IUnknown** identity) override {
        return opOut<IIdentityServices>("IIdentityServices.Identity", "", identity, [&] {
            *identity = static_cast<IProductLabel*>(new Identity(sessionPtr()));
        });
    }
};

// Each property read creates a new child object. The children share the session and keep no state
// of their own, so two IProductMode objects report the same mode.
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

    // Succeeds without storing the folder; EnterFlashMode does not depend on this call.
    STDMETHODIMP SetAdlLoaderPath(BSTR folder) override {
        return op<IModeControl>("IModeControl.SetAdlLoaderPath", args(folder), [] {});
    }
    // The platform is checked before the online state, so a bad platform is reported even for an
    // offline product. On success the product stays online, and no WaitForOnline is needed before
    // certificate work.
    STDMETHODIMP EnterFlashMode(BSTR platform) override {
        return op<IModeControl>("IModeControl.EnterFlashMode", args(platform), [&] {
            if (!platform || !*platform)
                fail("No platform given", E_INVALIDARG);
            // Without strict certificate_mode any non-empty platform is accepted and remembered.
            // checkRequest asks the same setting, so it then skips its platform test as well.
            if (utf8(platform) != kCertificatePlatform &&
                session().profile().strict("certificate_mode"))
                fail("Unknown flash mode platform " + utf8(platform), E_INVALIDARG);
            session().requireOnline();
            std::lock_guard lock(session().mutex);
            session().mode = kFlashMode;
            session().flashPlatform = utf8(platform);
        });
    }
    // Takes the product offline until the next WaitForOnline and returns it to the profile's mode,
    // or 1 if none is given. Certification and tracing are left alone, so a certificate written
    // before a restart still counts, but flash mode must be entered again.
    STDMETHODIMP Restart() override {
        return op<IModeControl>("IModeControl.Restart", "", [&] {
            session().requireConnection();
            std::lock_guard lock(session().mutex);
            session().online = false;
            session().mode = session().profile().number("mode", 1);
            session().flashPlatform.clear();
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
            // Any other non-empty command succeeds without effect. Neither Restart nor SetPower
            // clears traceOn.
            if (utf8(command) == kTraceOnCommand) {
                std::lock_guard lock(session().mutex);
                session().traceOn = true;
            }
        });
    }
};

// The certificate target that matches the product's identity flags, or -1 when none does.
long expectedTarget(const Profile& profile) {
    // Flags missing from the profile count as set, so the default target is 2. Only the plain
    // flags are read here: a first_scheme_value entry changes what the identity object reports,
    // not the target expected.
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

// Write and Erase pass the same checkRequest and then only change the session's certified value;
// the certificate bytes themselves are not kept.
class Certificates : public SimObject<ICertificates> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP Write(BSTR type, VARIANT data, LONG target) override {
        // The array is read before op starts, because the argument text given to op includes its
        // size and checksum.
        std::vector<std::uint8_t> bytes;
        bool isByteArray = data.vt == (VT_ARRAY | VT_UI1);
        if (isByteArray) {
            try {
                bytes = quarn::byteArrayElements(data);
            } catch (const quarn::ComError&) {
                // An array that cannot be read is treated like a wrong type, so the error is
                // raised inside op and not out here, where nothing would turn it into a result
                // code.
                isByteArray = false;
            }
        }
        std::string shown = isByteArray ? std::to_string(bytes.size()) + " bytes fnv1a32 " +
                                              hexCode(static_cast<long>(fnv1a32(bytes)))
                                        : "not a byte array";
        return op<ICertificates>("ICertificates.Write", args(type, shown, target), [&] {
            // Runs before the data test, so a wrong type, state or target is reported ahead of bad
            // data.
            checkRequest(type, target);
            // The accept_empty_certificate flag lets an empty byte array through, but never data
            // of another type.
            if (!isByteArray ||
                (bytes.empty() && !session().profile().flag("accept_empty_certificate", false)))
                fail("The certificate must be a non-empty array of bytes (VT_ARRAY | VT_UI1)",
                     E_INVALIDARG);
            std::lock_guard lock(session().mutex);
            session().certified = kRdCertified;
        });
    }
    // Has the same preconditions as Write. Afterwards WriteSimLock refuses until a certificate is
    // written again.
    STDMETHODIMP Erase(BSTR type, LONG target) override {
        return op<ICertificates>("ICertificates.Erase", args(type, target), [&] {
            checkRequest(type, target);
            std::lock_guard lock(session().mutex);
            session().certified = 0;
        });
    }

  private:
    // Tests the type, the online state, flash mode, tracing and the target, in that order. Under
    // strict certificate_mode a caller therefore needs EnterFlashMode("QM7") and Execute("QM7
    // TRACE_ON") before Write or Erase, with no SetMode, Restart or SetPower after entering flash
    // mode.
    void checkRequest(BSTR type, long target) {
        if (utf8(type) != "R&D")
            fail("Unknown certificate type " + utf8(type), E_INVALIDARG);
        session().requireOnline();
        if (session().profile().strict("certificate_mode")) {
            // Released at the end of this block, before Write or Erase locks the same mutex for
            // its own change.
            std::lock_guard lock(session().mutex);
            if (session().mode != kFlashMode || session().flashPlatform != kCertificatePlatform)
                fail("Certificates are written and erased only in QM7 flash mode");
            if (!session().traceOn)
                fail("Certificate work needs the command \"QM7 TRACE_ON\" first");
        }
        long expected = expectedTarget(session().profile());
        // With both scheme flags set, target 1 is refused because 2 is expected.
        if (target != expected)
            fail("Certificate target " + std::to_string(target) +
                 " does not match the product (expected " + std::to_string(expected) + ")");
    }
};

// The three children work on one session: Commands sets the traceOn and ModeControl the flash
// platform that Certificates tests.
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
    // The null test must stay ahead of SafeArrayGetDim, which needs an array. The type must match
    // exactly, so a by-reference variant is refused too.
    if (parameters.vt != (VT_ARRAY | VT_I1) || !parameters.parray ||
        SafeArrayGetDim(parameters.parray) != 1)
        fail("SIM lock parameters must be a one-dimensional VT_I1 array", E_INVALIDARG);
    std::vector<std::uint8_t> values;
    // A ComError from the conversion is replaced by the same kind of failure as the other
    // parameter checks.
    try {
        values = quarn::byteArrayElements(parameters);
    } catch (const quarn::ComError&) {
        fail("SIM lock parameters cannot be read", E_INVALIDARG);
    }
    static const std::uint8_t head[] = {1, 0, 0, 0, 2, 0, 0, 0};
    if (values.size() != kSimLockParameterCount)
        fail("SIM lock parameters must have 112 elements, not " + std::to_string(values.size()),
             E_INVALIDARG);
    // Relies on the size test above, since std::equal reads eight elements of values without
    // checking its length.
    if (!std::equal(std::begin(head), std::end(head), values.begin()))
        fail("SIM lock parameters must start with 1, 0, 0, 0, 2, 0, 0, 0", E_INVALIDARG);
}

class Security : public SimObject<ISecurity> {
  public:
    using SimObject::SimObject;

    // Reads 1 after Certificates::Write and 0 after Erase.
    STDMETHODIMP get_RdCertificationStatus(LONG* status) override {
        return opOut<ISecurity>("ISecurity.RdCertificationStatus", "", status, [&] {
            session().requireOnline();
            std::lock_guard lock(session().mutex);
            *status = session().certified;
        });
    }
    // Checks the online state, the certification, the parameters and the path, in that order. It
    // does not open the file or change the session, so success means only that the request was
    // acceptable.
    STDMETHODIMP WriteSimLock(BSTR simLockPath, VARIANT parameters) override {
        return op<ISecurity>("ISecurity.WriteSimLock", args(simLockPath), [&] {
            session().requireOnline();
            {
                // The inner block drops the lock before the parameter and file checks, which do
                // not use the session.
                std::lock_guard lock(session().mutex);
                if (session().certified != kRdCertified)
                    fail("The product is not R&D certified: SIM lock refused");
            }
            checkSimLockParameters(parameters);
            // A null path gets the value GetFileAttributesW returns on failure, so it takes the
            // same branch as a missing file. A directory is refused there too.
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

  protected:
    // Says no only for IProductSecurity, and only when the profile turns offer_product_security
    // off. The cast is there to reach session() from a const method.
    bool offers(REFIID iid) const override {
        return iid != IID_IProductSecurity ||
               const_cast<SecurityServices*>(this)->session().profile().flag(
                   "offer_product_security", true);
    }

  public:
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

    // Both states leave the product offline: after SetPower(1) a WaitForOnline is still needed,
    // and after SetPower(0) that wait fails. The stored mode is kept, but the cleared platform
    // means flash mode must be entered again for strict certificate work.
    STDMETHODIMP SetPower(LONG state) override {
        return op<IPowerControl>("IPowerControl.SetPower", args(state), [&] {
            if (state != 0 && state != 1)
                fail("Invalid power state " + std::to_string(state), E_INVALIDARG);
            session().requireConnection();
            std::lock_guard lock(session().mutex);
            session().powered = state == 1;
            session().online = false;
            session().flashPlatform.clear();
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

// Services built from the same session act on one simulated phone, so a change made through one
// shows in the others.
IStateServices* newStateServices(SessionPtr session) {
    return new StateServices(std::move(session));
}
IControlServices* newControlServices(SessionPtr session) {
    return new ControlServices(std::move(session));
}
// The cast chooses one of the two interface bases, as IUnknown alone would be ambiguous.
IUnknown* newSecurityServices(SessionPtr session) {
    return static_cast<ISecurityServices*>(new SecurityServices(std::move(session)));
}
IPowerServices* newPowerServices(SessionPtr session) {
    return new PowerServices(std::move(session));
}

} // namespace sim
