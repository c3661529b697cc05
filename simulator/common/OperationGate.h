#pragma once

#include "common/Profile.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace sim {

// A failure raised by an operation's own checks.
struct SimError {
    HRESULT code;
    std::string description;
};

[[noreturn]] inline void fail(const std::string& description, HRESULT code = E_FAIL) {
    throw SimError{code, description};
}

// How many operations have begun in this process so far, in every session:
// what comes "after the call returned" waits for the client's next call.
long operationsBegun();

// The one way into every simulated operation: counts it (per name and over all
// operations), applies the profile's failure rules, runs its body, appends the
// journal line and records the error information of a failure for the calling thread.
class OperationGate {
  public:
    // `firstNumber` is the number the next operation gets (the loader hands its count on).
    OperationGate(Profile profile, long firstNumber = 1);

    // The profile in effect: the phone's once a connection string has named one.
    const Profile& profile() const { return *current_.load(); }
    // Puts the keys of the phone that `connection` names into effect; true
    // when that is another phone than before. The phone's journal ("journal")
    // gets the calls journaled so far in the session first.
    bool selectPhone(const std::string& connection);
    // Journals into `path` as well from now on (the phone's journal); empty: the profile's own.
    void useJournal(const std::wstring& path);
    // Puts a call that was journaled elsewhere before this session's first
    // call (the loader's) in front of the calls kept for the phone's journal.
    void noteEarlierCall(const std::string& line);
    // The journal line of the last call, and the journal that the phone's profile names.
    std::string lastLine() const;
    std::wstring ownJournal() const;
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
        delayIfAsked(name, call);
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
    // The time the phone takes for this call, when the profile gives one.
    void delayIfAsked(const std::string& name, long call) const;
    HRESULT leave(REFIID iid, const std::string& name, const std::string& args,
                  const std::optional<Failure>& failure);

    // Every profile that was in effect in this session: references handed
    // out by profile() stay good when a phone is selected.
    std::vector<std::unique_ptr<const Profile>> profiles_;
    std::atomic<const Profile*> current_;
    mutable std::mutex mutex_;
    long next_;
    std::map<std::string, long> callsByName_;
    std::wstring journalPath_;
    // The journal that the profile names, and the lines kept for a phone's
    // journal until a connection string names the phone.
    std::wstring ownJournal_;
    bool keepLines_;
    std::vector<std::string> keptLines_;
    std::string lastLine_;
    std::function<void(const std::string&)> listener_;
};

// Records the error information of a failure for the calling thread; without a
// description it clears it instead.
void setErrorInfo(REFIID iid, const std::string& source, const Failure& failure);

} // namespace sim
