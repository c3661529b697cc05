#pragma once

#include "productapi/ComPtr.h"

#include <windows.h>

#include <unknwn.h>

namespace quarn {

// The cookie value of a sink that is not connected.
inline constexpr DWORD kNotConnected = 0xFEFEFEFE;

// Connects `sink` to the connection point of `events` on `source` and stores
// the cookie. E_INVALIDARG for an empty source; otherwise the HRESULT of the
// first failing step or of the advise.
HRESULT adviseEvents(IUnknown* source, REFIID events, IUnknown* sink, DWORD& cookie);
HRESULT unadviseEvents(IUnknown* source, REFIID events, DWORD cookie);

// One event connection, undone when the guard goes (or by disconnect()).
// The cookie lives where the owner keeps it, so the owner can see it.
class EventConnection {
  public:
    EventConnection(IUnknown* sink, REFIID events, DWORD& cookie)
        : sink_(sink), events_(events), cookie_(cookie) {}
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;
    ~EventConnection() { disconnect(); }

    // Connects to `source`; returns the advise result. A connection already
    // made is undone first.
    HRESULT connect(IUnknown* source);
    // Undoes the connection, if any; the cookie then reads kNotConnected.
    void disconnect();
    bool connected() const { return cookie_ != kNotConnected; }

  private:
    IUnknown* sink_;
    IID events_;
    DWORD& cookie_;
    ComPtr<IUnknown> source_;
};

} // namespace quarn
