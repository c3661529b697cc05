#pragma once

// One phone, one quarn: a run holds its phone by a named object of the
// system (phoneClaimObjectName), which it creates. The object's existence is
// the claim: another quarn that names the phone finds it there and is
// refused. It lives as long as any process holds a handle to it, so the
// claim goes when the last holder ends, however it ends (a crash, a kill),
// and a process that inherited the handle (a station's phone process, or
// the process that puts a phone back) holds it on after its station ends.
//
// The name is in the system's global namespace: quarns in other sessions of
// the same computer see it too. Under Wine the namespace is that of one Wine
// server, that is one prefix: quarns in two prefixes never see each other's
// claims.

#include "platform/FileHandle.h"

#include <windows.h>

#include <string>

namespace quarn {

class PhoneClaim {
  public:
    // Claims the phone that `connection` names, for as long as this object
    // lives (and any process that inherited the claim).
    explicit PhoneClaim(const std::string& connection);
    PhoneClaim(PhoneClaim&&) noexcept = default;
    PhoneClaim& operator=(PhoneClaim&&) noexcept = default;

    // True when this run holds the phone.
    bool taken() const { return handle_.isOpen(); }
    // Not taken because another quarn holds the phone (rather than because
    // the object could not be made).
    bool heldByAnother() const { return heldByAnother_; }
    // The system's error when the object could not be made.
    DWORD systemError() const { return systemError_; }

    // While the returned guard lives, a process that this process starts
    // with inherited handles inherits the claim; no other process does.
    // Start processes from one thread only while it lives: a process that
    // another thread starts meanwhile would inherit the claim too.
    class Lent {
      public:
        explicit Lent(HANDLE handle);
        ~Lent();
        Lent(const Lent&) = delete;
        Lent& operator=(const Lent&) = delete;

      private:
        HANDLE handle_;
    };
    [[nodiscard]] Lent lentToNextProcess() const { return Lent(handle_.get()); }

  private:
    FileHandle handle_{INVALID_HANDLE_VALUE};
    bool heldByAnother_ = false;
    DWORD systemError_ = 0;
};

} // namespace quarn
