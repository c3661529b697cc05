#pragma once

// One small COM object template for the tests' fakes of Product API objects:
// reference counting and QueryInterface, for one interface or several.

#include <objbase.h>

namespace quarn::test {

// Who ends the object's life: one made with `new` deletes itself at its last
// Release (its creator holds the first reference); one on the test's stack
// only counts its references, so that a test can check them.
enum class Lifetime { Heap, Stack };

// Implements IUnknown for the interfaces Is; the first one stands for
// IUnknown. A fake refuses an interface it holds by overriding `answers`.
template <class First, class... Rest>
class ComObject : public First, public Rest... {
  public:
    explicit ComObject(Lifetime lifetime = Lifetime::Heap)
        : lifetime_(lifetime), refs_(lifetime == Lifetime::Heap ? 1 : 0) {}
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == __uuidof(First))
            *out = static_cast<First*>(this);
        else
            (void)((iid == __uuidof(Rest) && (*out = static_cast<Rest*>(this))) || ...);
        if (!*out || !answers(iid)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0 && lifetime_ == Lifetime::Heap)
            delete this;
        return left;
    }

    // The references held now.
    ULONG references() const { return refs_; }

  protected:
    // Whether QueryInterface hands out `iid`, one of the object's interfaces.
    virtual bool answers(REFIID) const { return true; }

  private:
    Lifetime lifetime_;
    ULONG refs_;
};

} // namespace quarn::test
