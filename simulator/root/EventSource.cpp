/*
 * Delivers events to the dispatch sinks that clients have registered through connection points.
 * Advise stores a sink in a shared EventSinks, and deliverEvents later passes each event to
 * fireEvent, which calls the sinks registered at that moment. Events normally leave from a worker
 * thread that the caller waits for, and the last one can be held back until after the call has
 * returned. The sink list is held by shared pointers because connection points and that late
 * thread may outlive the object that owns the events.
 */
#include "root/EventSource.h"

#include "common/ComObject.h"
#include "common/OperationGate.h"
#include "common/Text.h"

#include <olectl.h>

#include <exception>
#include <optional>
#include <thread>

namespace sim {

// Does not look for duplicates: a sink added twice gets two cookies and receives each event twice.
// Numbering starts at 1, leaving 0 for the value Advise writes when it fails.
DWORD EventSinks::add(IDispatch* sink) {
    std::lock_guard lock(mutex_);
    DWORD cookie = next_++;
    sinks_[cookie] = quarn::ComPtr<IDispatch>::share(sink);
    return cookie;
}

bool EventSinks::remove(DWORD cookie) {
    std::lock_guard lock(mutex_);
    return sinks_.erase(cookie) > 0;
}

// Hands out counted references so that fireEvent can call the sinks without holding the mutex. A
// handler may therefore call Advise or Unadvise without deadlock, and a sink removed meanwhile can
// still receive the event in progress.
std::vector<quarn::ComPtr<IDispatch>> EventSinks::snapshot() {
    std::lock_guard lock(mutex_);
    std::vector<quarn::ComPtr<IDispatch>> result;
    for (auto& [cookie, sink] : sinks_)
        result.push_back(sink);
    return result;
}

void fireEvent(EventSinks& sinks, DISPID dispid, const std::vector<EventArg>& arguments) {
    std::vector<VARIANT> stored(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Fills the array from the back: with three arguments the first goes to position 2 and the
        // last to position 0.
        VARIANT& v = stored[arguments.size() - 1 - i];
        VariantInit(&v);
        if (arguments[i].isText) {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(wide(arguments[i].text).c_str());
        } else {
            v.vt = VT_I4;
            v.lVal = arguments[i].number;
        }
    }
    DISPPARAMS params{stored.data(), nullptr, static_cast<UINT>(stored.size()), 0};
    for (auto& sink : sinks.snapshot()) {
        VARIANT result;
        VariantInit(&result);
        // The returned code is ignored, so a sink that fails does not keep the event from the
        // others.
        sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                     nullptr, nullptr);
        VariantClear(&result);
    }
    // Frees the allocated strings, and only after the loop, because all sinks are given the same
    // argument array.
    for (VARIANT& v : stored)
        VariantClear(&v);
}

void runOnWorker(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::thread worker([&] {
        HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        try {
            work();
        } catch (...) {
            // An exception leaving a thread function would end the process, so it is kept here and
            // raised again after the join.
            failure = std::current_exception();
        }
        // S_FALSE counts as success too and also needs its matching CoUninitialize.
        if (SUCCEEDED(init))
            CoUninitialize();
    });
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

void deliverEvents(const Profile& profile, const std::shared_ptr<EventSinks>& sinks,
                   std::vector<Event> events, DWORD pauseMs) {
    std::optional<Event> late;
    // Takes the last event out before the others are sent. Of five events, four arrive during the
    // call and the fifth afterwards.
    if (profile.flag("late_events", false) && !events.empty()) {
        late = std::move(events.back());
        events.pop_back();
    }
    auto work = [&] {
        for (const Event& event : events) {
            fireEvent(*sinks, event.dispid, event.arguments);
            // Waits after every event, the last one included, so the blocking call lasts at least
            // about the number of events times the pause.
            if (pauseMs)
                Sleep(pauseMs);
        }
    };
    if (profile.flag("events_on_calling_thread", false))
        work();
    else
        runOnWorker(work);
    if (!late)
        return;
    // Keeps the DLL loaded until the late event is out.
    ++pendingWork();
    // Read before the thread starts, so that a call the client begins right after this one returns
    // is not missed.
    const long begun = operationsBegun();
    // Captures everything by value, since the thread is detached and goes on after this function's
    // variables are gone.
    std::thread([sinks, event = std::move(*late), begun] {
        HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Surely after the call returned: once the client has begun its next
        // call (after two minutes without one, as a held call goes on).
        constexpr ULONGLONG kLongestWaitMs = 120000;
        const ULONGLONG until = GetTickCount64() + kLongestWaitMs;
        while (operationsBegun() == begun && GetTickCount64() < until)
            Sleep(5);
        fireEvent(*sinks, event.dispid, event.arguments);
        if (SUCCEEDED(init))
            CoUninitialize();
        --pendingWork();
    }).detach();
}

namespace {

class ConnectionPoint : public ComObject<IConnectionPoint> {
  public:
    ConnectionPoint(IConnectionPointContainer* container, std::shared_ptr<EventSinks> sinks)
        : container_(quarn::ComPtr<IConnectionPointContainer>::share(container)),
          sinks_(std::move(sinks)) {}

    STDMETHODIMP GetConnectionInterface(IID* iid) override {
        if (!iid)
            return E_POINTER;
        *iid = sinks_->events();
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
        if (!container)
            return E_POINTER;
        *container = quarn::ComPtr<IConnectionPointContainer>(container_).detach();
        // The copy made above adds a reference, and detaching it passes that reference to the
        // caller.
        return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie)
            return E_POINTER;
        *cookie = 0;
        quarn::ComPtr<IDispatch> dispatch;
        // Tries the event interface first and falls back to plain IDispatch, for sinks that handle
        // the events without answering to their identifier.
        if (FAILED(
                sink->QueryInterface(sinks_->events(), reinterpret_cast<void**>(dispatch.put()))) &&
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put()))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = sinks_->add(dispatch.get());
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
        return sinks_->remove(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  private:
    quarn::ComPtr<IConnectionPointContainer> container_;
    std::shared_ptr<EventSinks> sinks_;
};

} // namespace

IConnectionPoint* newConnectionPoint(IConnectionPointContainer* container,
                                     std::shared_ptr<EventSinks> sinks) {
    return new ConnectionPoint(container, std::move(sinks));
}

} // namespace sim
