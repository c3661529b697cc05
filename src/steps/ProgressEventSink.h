#pragma once

#include <windows.h>

#include <oaidl.h>

namespace quarn {

struct ProgressView;

// One dispatch sink through which the Product API reports progress to a
// progress view. It lives exactly as long as the view's owner, so it does no
// reference counting. Invoke looks the event up in a static table of
// (sink, dispatch id, event interface) and calls the view's handler.
class ProgressEventSink final : public IDispatch {
  public:
    ProgressEventSink(ProgressView& view, int sinkNumber, const IID& events)
        : view_(view), sinkNumber_(sinkNumber), events_(events) {}
    ProgressEventSink(const ProgressEventSink&) = delete;
    ProgressEventSink& operator=(const ProgressEventSink&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argError) override;

    const IID& events() const { return events_; }

  private:
    ProgressView& view_;
    int sinkNumber_;
    IID events_;
};

} // namespace quarn
