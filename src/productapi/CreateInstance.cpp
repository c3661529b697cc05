#include "productapi/CreateInstance.h"

#include "productapi/ComPtr.h"

#include <objbase.h>
#include <ole2.h>

namespace quarn {

HRESULT createInstance(const std::wstring& className, DWORD contexts, REFIID iid, void** object) {
    *object = nullptr;
    CLSID clsid;
    HRESULT hr = className.starts_with(L"{") ? CLSIDFromString(className.c_str(), &clsid)
                                             : CLSIDFromProgID(className.c_str(), &clsid);
    if (FAILED(hr))
        return hr;
    if (!(contexts & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)))
        return CoCreateInstance(clsid, nullptr, contexts, iid, object);

    ComPtr<IUnknown> unknown;
    hr = CoCreateInstance(clsid, nullptr, contexts, IID_IUnknown,
                          reinterpret_cast<void**>(unknown.put()));
    if (FAILED(hr))
        return hr;
    hr = OleRun(unknown.get());
    if (FAILED(hr))
        return hr;
    return unknown->QueryInterface(iid, object);
}

} // namespace quarn
