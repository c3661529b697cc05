// Entry points of pa_loader.dll: the class object of ProductApiLoader and its
// registration under the ProgID Torvane.Trevik.ProductApiLoader.

#include "loader/Loader.h"

#include <new>
#include <string>

#include <olectl.h>

namespace {

// Set in DllMain. Registration needs it, because a null handle would give the path of the program
// instead of this DLL.
HINSTANCE thisModule = nullptr;

const wchar_t kProgId[] = L"Torvane.Trevik.ProductApiLoader";
const wchar_t kDescription[] = L"Product API loader";

// One static object serves every request for the class. Its reference counts are fixed numbers, so
// holding the factory does not keep the DLL loaded; a client that needs this calls LockServer.
class LoaderFactory : public IClassFactory {
  public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The class object is static: it lives as long as the DLL.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        sim::Loader* loader = new (std::nothrow) sim::Loader();
        if (!loader)
            return E_OUTOFMEMORY;
        // QueryInterface takes the client's reference and Release then gives up the creator's, so
        // a loader that lacks the requested interface does not outlive this call.
        HRESULT hr = loader->QueryInterface(iid, out);
        loader->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        // DllCanUnloadNow tests this same counter, so each lock needs its matching unlock before
        // the DLL can go.
        lock ? ++sim::moduleReferences() : --sim::moduleReferences();
        return S_OK;
    }
};

LoaderFactory factory;

std::wstring guidText(REFGUID guid) {
    // A GUID in braces takes 38 characters and a terminating null, which fits in 40.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// A null name sets the key's default value, and a missing key is created. The size is in bytes and
// includes the terminating null, as REG_SZ data requires.
bool setValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        thisModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_ProductApiLoader)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return sim::moduleReferences() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    wchar_t path[MAX_PATH] = {};
    if (!GetModuleFileNameW(thisModule, path, MAX_PATH))
        return HRESULT_FROM_WIN32(GetLastError());
    std::wstring clsidKey = L"CLSID\\" + guidText(CLSID_ProductApiLoader);
    std::wstring progIdKey = kProgId;
    // The chain stops at the first failed write, and values already written stay in the registry.
    // "Both" lets the loader be created directly in either kind of COM apartment.
    bool ok = setValue(clsidKey, nullptr, kDescription) &&
              setValue(clsidKey + L"\\InprocServer32", nullptr, path) &&
              setValue(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Both") &&
              setValue(clsidKey + L"\\ProgID", nullptr, kProgId) &&
              setValue(progIdKey, nullptr, kDescription) &&
              setValue(progIdKey + L"\\CLSID", nullptr, guidText(CLSID_ProductApiLoader));
    return ok ? S_OK : SELFREG_E_CLASS;
}

// The results of the deletions are ignored, so unregistering a class that is not registered also
// succeeds.
extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    std::wstring clsidKey = L"CLSID\\" + guidText(CLSID_ProductApiLoader);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, clsidKey.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    return S_OK;
}
