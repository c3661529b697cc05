#pragma once

#include <windows.h>

#include <unknwn.h>

#include <utility>

namespace quarn {

// An owned, counted interface reference. Empty when it holds no object.
template <class I>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already owns.
    static ComPtr attach(I* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static ComPtr share(I* p) {
        if (p)
            p->AddRef();
        return attach(p);
    }
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (I* p = std::exchange(p_, nullptr))
            p->Release();
    }
    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For an out parameter: releases what is held and hands out the slot.
    I** put() {
        reset();
        return &p_;
    }
    I* detach() { return std::exchange(p_, nullptr); }

  private:
    I* p_ = nullptr;
};

} // namespace quarn
