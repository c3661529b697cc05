#pragma once

#include <windows.h>

#include <oaidl.h>

namespace quarn {

class GeneratorApp;

// One dispatch sink through which the Product API reports progress to
// GeneratorApp. It lives exactly as long as GeneratorApp, so it does no
// reference counting. Invoke looks the event up in a static table of
// (sink, dispatch id, event interface) and calls GeneratorApp's handler.
class ProgressEventSink final : public IDispatch {
  public:
    ProgressEventSink(GeneratorApp& app, int sinkNumber, const IID& events)
        : app_(app), sinkNumber_(sinkNumber), events_(events) {}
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
    GeneratorApp& app_;
    int sinkNumber_;
    IID events_;
};

} // namespace quarn
