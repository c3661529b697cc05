#pragma once

#include <windows.h>

#include <oaidl.h>
#include <unknwn.h>

#include <atomic>
#include <utility>

namespace sim {

// Objects of this DLL still alive plus server locks; DllCanUnloadNow answers from it.
std::atomic<long>& moduleReferences();
// Work of this DLL still running on a thread of its own (late events): it
// keeps the DLL loaded, but is no object that a client holds.
std::atomic<long>& pendingWork();

// A COM object offering IUnknown, ISupportErrorInfo and every interface of `Interfaces`.
// Counting is thread-safe (the servers are registered "Both"). An object that offers an
// interface only under a condition overrides offers(); one that answers further
// identifiers overrides queryOther().
template <class... Interfaces>
class ComObject : public Interfaces..., public ISupportErrorInfo {
  public:
    ComObject() { ++moduleReferences(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() { --moduleReferences(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown)
            *out = static_cast<ISupportErrorInfo*>(this);
        else if (iid == IID_ISupportErrorInfo)
            *out = static_cast<ISupportErrorInfo*>(this);
        else if (!((iid == __uuidof(Interfaces) && offers(iid) &&
                    (*out = static_cast<Interfaces*>(this)) != nullptr) ||
                   ...))
            return queryOther(iid, out);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override {
        return ((iid == __uuidof(Interfaces)) || ...) ? S_OK : S_FALSE;
    }

  protected:
    virtual bool offers(REFIID) const { return true; }
    // Must AddRef what it hands out.
    virtual HRESULT queryOther(REFIID, void**) { return E_NOINTERFACE; }

  private:
    std::atomic<ULONG> references_{1};
};

// Creates an object with its first reference owned by the caller.
template <class T, class... A>
T* createObject(A&&... args) {
    return new T(std::forward<A>(args)...);
}

} // namespace sim
