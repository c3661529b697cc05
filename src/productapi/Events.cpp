#include "productapi/Events.h"

#include <ocidl.h>

namespace quarn {

namespace {

HRESULT findConnectionPoint(IUnknown* source, REFIID events, ComPtr<IConnectionPoint>& point) {
    if (!source)
        return E_INVALIDARG;
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(container.put()));
    if (FAILED(hr))
        return hr;
    return container->FindConnectionPoint(events, point.put());
}

} // namespace

HRESULT adviseEvents(IUnknown* source, REFIID events, IUnknown* sink, DWORD& cookie) {
    ComPtr<IConnectionPoint> point;
    HRESULT hr = findConnectionPoint(source, events, point);
    if (FAILED(hr))
        return hr;
    return point->Advise(sink, &cookie);
}

HRESULT unadviseEvents(IUnknown* source, REFIID events, DWORD cookie) {
    ComPtr<IConnectionPoint> point;
    HRESULT hr = findConnectionPoint(source, events, point);
    if (FAILED(hr))
        return hr;
    return point->Unadvise(cookie);
}

HRESULT EventConnection::connect(IUnknown* source) {
    disconnect();
    DWORD cookie = kNotConnected;
    HRESULT hr = adviseEvents(source, events_, sink_, cookie);
    if (SUCCEEDED(hr)) {
        cookie_ = cookie;
        source_ = ComPtr<IUnknown>::share(source);
    }
    return hr;
}

void EventConnection::disconnect() {
    if (connected())
        unadviseEvents(source_.get(), events_, cookie_);
    cookie_ = kNotConnected;
    source_.reset();
}

} // namespace quarn
