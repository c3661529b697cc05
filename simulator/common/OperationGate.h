#pragma once

#include "common/Profile.h"

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace sim {

// A failure raised by an operation's own checks.
struct SimError {
    HRESULT code;
    std::string description;
};

[[noreturn]] inline void fail(const std::string& description, HRESULT code = E_FAIL) {
    throw SimError{code, description};
}

// The one way into every simulated operation: counts it (per name and over all
// operations), applies the profile's failure rules, runs its body, appends the
// journal line and records the error information of a failure for the calling thread.
class OperationGate {
  public:
    // `firstNumber` is the number the next operation gets (the loader hands its count on).
    OperationGate(Profile profile, long firstNumber = 1);

    const Profile& profile() const { return profile_; }
    // How many operations have been counted so far.
    long count() const;
    // Continues the count after `count` operations counted elsewhere (the other DLL).
    void continueAfter(long count);
    // Called with every journal line (the connection sharing trace).
    void setLineListener(std::function<void(const std::string&)> listener);

    template <class Body>
    HRESULT run(REFIID iid, const char* name, const std::string& args, Body&& body) {
        long number = 0, call = 0;
        std::optional<Failure> failure = enter(name, number, call);
        holdIfAsked(number, name, call);
        if (!failure) {
            try {
                body();
            } catch (const SimError& e) {
                failure = Failure{e.code, e.description};
            } catch (const std::bad_alloc&) {
                failure = Failure{E_OUTOFMEMORY, "Out of memory"};
            } catch (...) {
                failure = Failure{E_UNEXPECTED, "Unexpected failure"};
            }
        }
        return leave(iid, name, args, failure);
    }

  private:
    std::optional<Failure> enter(const std::string& name, long& number, long& call);
    // Blocks the calling thread while the profile holds this operation.
    void holdIfAsked(long number, const std::string& name, long call) const;
    HRESULT leave(REFIID iid, const std::string& name, const std::string& args,
                  const std::optional<Failure>& failure);

    Profile profile_;
    mutable std::mutex mutex_;
    long next_;
    std::map<std::string, long> callsByName_;
    std::wstring journalPath_;
    std::function<void(const std::string&)> listener_;
};

// Records the error information of a failure for the calling thread; without a
// description it clears it instead.
void setErrorInfo(REFIID iid, const std::string& source, const Failure& failure);

} // namespace sim
