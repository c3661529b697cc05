/*
 * Holds one BSTR and frees it at the end of its life. Ownership comes in through attach or put and
 * leaves through detach or a move; copying is disabled because two owners would free the same
 * string twice.
 */
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

namespace quarn {

// An owned BSTR. A null BSTR stands for an absent text.
class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text);
    static Bstr attach(BSTR b) {
        Bstr r;
        r.b_ = b;
        return r;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
    Bstr& operator=(Bstr&& o) noexcept {
        // The old string goes to `o`, whose destructor frees it.
        std::swap(b_, o.b_);
        return *this;
    }
    ~Bstr() { SysFreeString(b_); }

    BSTR get() const { return b_; }
    BSTR* put() {
        SysFreeString(std::exchange(b_, nullptr));
        return &b_;
    }
    BSTR detach() { return std::exchange(b_, nullptr); }
    bool isNull() const { return b_ == nullptr; }
    // The length comes from the BSTR itself, so embedded null characters are kept.
    std::wstring_view view() const { return {b_ ? b_ : L"", b_ ? SysStringLen(b_) : 0u}; }

  private:
    BSTR b_ = nullptr;
};

} // namespace quarn
