#pragma once

#include "common/Args.h"
#include "common/ComObject.h"
#include "root/Session.h"

#include "ProductApi.h"

namespace sim {

inline BSTR makeBstr(const std::string& utf8Text) {
    BSTR b = SysAllocString(wide(utf8Text).c_str());
    if (!b)
        fail("Out of memory", E_OUTOFMEMORY);
    return b;
}

// A simulated object: every operation goes through the session's gate.
template <class... Interfaces>
class SimObject : public ComObject<Interfaces...> {
  public:
    explicit SimObject(SessionPtr session) : session_(std::move(session)) {}

  protected:
    template <class I, class Body>
    HRESULT op(const char* name, const std::string& arguments, Body&& body) {
        return session_->gate().run(__uuidof(I), name, arguments, std::forward<Body>(body));
    }
    // An operation with one result: cleared first, so a failure leaves it empty.
    template <class I, class T, class Body>
    HRESULT opOut(const char* name, const std::string& arguments, T* out, Body&& body) {
        if (out)
            *out = T{};
        return op<I>(name, arguments, [&] {
            if (!out)
                fail("Null result pointer", E_POINTER);
            body();
        });
    }
    // The text result of operation `name`: absent (a null BSTR) when the
    // profile's "null_text.NAME" says so, as the Product API may answer.
    BSTR textResult(const char* name, const std::string& utf8Text) {
        return session_->profile().nullText(name) ? nullptr : makeBstr(utf8Text);
    }
    Session& session() { return *session_; }
    const SessionPtr& sessionPtr() { return session_; }

  private:
    SessionPtr session_;
};

// Hands a new object out through `out` (the caller's reference).
template <class I, class T>
void handOut(T* object, I** out) {
    *out = static_cast<I*>(object);
}

// Hands out a new object as an IUnknown, its first interface.
template <class T>
void handOutUnknown(T* object, IUnknown** out) {
    *out = static_cast<ISupportErrorInfo*>(object);
}

} // namespace sim
