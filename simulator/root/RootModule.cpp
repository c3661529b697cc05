// Entry points of pa_root.dll, called by the loader: the root object of a new
// simulated phone session, the operation count of a root's session, and
// whether the DLL may be unloaded.

#include "common/ComObject.h"
#include "root/Objects.h"

extern "C" HRESULT WINAPI CreateProductRoot(LONG firstNumber, IUnknown** root) {
    if (!root)
        return E_POINTER;
    *root = nullptr;
    try {
        auto session = std::make_shared<sim::Session>(firstNumber);
        *root = sim::newRoot(session);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

extern "C" LONG WINAPI OperationCount(IUnknown* root) {
    return sim::operationCountOf(root);
}

// How many objects of this DLL are alive (what a client may still hold).
extern "C" LONG WINAPI LiveObjectCount() {
    return sim::moduleReferences();
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return sim::moduleReferences() == 0 && sim::pendingWork() == 0 ? S_OK : S_FALSE;
}
