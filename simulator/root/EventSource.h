#pragma once

#include "common/Profile.h"
#include "productapi/ComPtr.h"

#include <windows.h>

#include <ocidl.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// The sinks advised at one connection point.
class EventSinks {
  public:
    explicit EventSinks(REFIID events) : events_(events) {}
    REFIID events() const { return events_; }
    DWORD add(IDispatch* sink);
    bool remove(DWORD cookie);
    std::vector<quarn::ComPtr<IDispatch>> snapshot();

  private:
    IID events_;
    std::mutex mutex_;
    std::map<DWORD, quarn::ComPtr<IDispatch>> sinks_;
    DWORD next_ = 1;
};

// One event argument: a text or a 32-bit number.
struct EventArg {
    std::string text;
    long number = 0;
    bool isText = false;
};
inline EventArg textArg(std::string t) {
    return {std::move(t), 0, true};
}
inline EventArg numberArg(long n) {
    return {{}, n, false};
}

// Calls Invoke of every sink with `dispid` and the arguments (given in call
// order; stored in reverse order in DISPPARAMS as the dispatch convention wants).
void fireEvent(EventSinks& sinks, DISPID dispid, const std::vector<EventArg>& arguments);

struct Event {
    DISPID dispid;
    std::vector<EventArg> arguments;
};

// Fires `events` in order, `pauseMs` apart, while the blocking call that
// produces them waits: from a worker thread, or with the profile's
// "events_on_calling_thread" on the calling thread. With "late_events" the
// last one arrives from a thread of its own shortly after the call returned.
void deliverEvents(const Profile& profile, const std::shared_ptr<EventSinks>& sinks,
                   std::vector<Event> events, DWORD pauseMs = 0);

// Runs `work` on a thread of its own in the multithreaded apartment and waits
// for it; an exception of `work` is raised again on the calling thread.
void runOnWorker(const std::function<void()>& work);

// A connection point of `container` for the events of `sinks`.
IConnectionPoint* newConnectionPoint(IConnectionPointContainer* container,
                                     std::shared_ptr<EventSinks> sinks);

} // namespace sim
