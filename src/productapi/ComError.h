#pragma once

#include "core/HexCode.h"
#include "productapi/ComPtr.h"

#include <oaidl.h>

#include <exception>
#include <string>

namespace quarn {

// The failure of a COM call: its HRESULT and the error information that the
// component supplied with it (may be empty). Copies share the error object.
class ComError : public std::exception {
  public:
    explicit ComError(HRESULT code, ComPtr<IErrorInfo> info = {});
    HRESULT code() const noexcept { return code_; }
    // The component's description, in the ANSI code page; empty without one.
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    HRESULT code_;
    ComPtr<IErrorInfo> info_;
    std::string description_;
};

// Throws the ComError of a failed call on `object` through interface `iid`,
// with the thread's error information when the object supports it for `iid`.
[[noreturn]] void raiseComError(HRESULT code, IUnknown* object, REFIID iid);

// The display form: the description, " (", the code as "0x%X", ")".
std::string comErrorText(const ComError& error);

// The text of a COM failure that ended the run, plain: the display form, or
// for a failure without a description the fatal startup error.
std::string comFailureText(const ComError& error);
// What the entry point shows for it (with a blank line after it).
std::string comFailureReport(const ComError& error);

} // namespace quarn
