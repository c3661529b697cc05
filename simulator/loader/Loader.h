#pragma once

#include "common/ComObject.h"
#include "common/OperationGate.h"

#include "ProductApi.h"
#include "productapi/ComPtr.h"

#include <mutex>
#include <string>

namespace sim {

// The loader class: loads pa_root.dll (from the registered installation folder or
// a given path) and hands out its root object. The root DLL stays loaded while
// any of its objects lives; Unload frees it only when it says it can go.
class Loader : public ComObject<IProductApiLoader> {
  public:
    Loader();
    ~Loader() override;

    STDMETHODIMP Load(IUnknown** root) override;
    STDMETHODIMP LoadFrom(BSTR rootDllPath, IUnknown** root) override;
    STDMETHODIMP Unload() override;

  private:
    void loadRoot(const std::wstring& path, IUnknown** root);
    void releaseRoot();
    // Objects of the loaded root DLL that are still alive.
    long liveObjects();
    // Hands the operation count over from the root DLL, which counted meanwhile,
    // and the journal of the phone that its connection named.
    void takeOverCount();
    // Hands the journal line of a Load that gave a root object to its session.
    void noteLoadCall();

    std::mutex mutex_;
    OperationGate gate_;
    HMODULE module_ = nullptr;
    std::wstring modulePath_;
    quarn::ComPtr<IUnknown> root_;
};

// The folder that the registry value "InstPath" names, ending in "\".
std::wstring installationFolder();

} // namespace sim
