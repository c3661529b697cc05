#include "steps/ProgressEventSink.h"

#include "steps/ProgressView.h"

#include <ProductApi.h>

#include <array>
#include <vector>

namespace quarn {

namespace {

// One event that the progress view handles. Parameters are listed in argument
// order; the dispatch call stores them in reverse.
struct EventRow {
    int sink;
    DISPID id;
    const IID* events;
    std::vector<VARTYPE> parameters;
    HRESULT (*handle)(ProgressView& view, const VARIANTARG* stored);
};

const std::vector<EventRow>& eventTable() {
    static const std::vector<EventRow> table{
        {1,
         1,
         &DIID_IFlasherEvents,
         {VT_BSTR, VT_I4, VT_I4},
         [](ProgressView& view, const VARIANTARG* stored) {
             return view.onFlashingProgress(stored[2].bstrVal, stored[1].lVal, stored[0].lVal);
         }},
        {1,
         2,
         &DIID_IFlasherEvents,
         {VT_BSTR, VT_I4, VT_I4},
         [](ProgressView& view, const VARIANTARG* stored) {
             return view.onSettingsProgress(stored[2].bstrVal, stored[1].lVal, stored[0].lVal);
         }},
        {2,
         9,
         &DIID_ISprGeneratorEvents,
         {VT_BSTR, VT_BSTR},
         [](ProgressView& view, const VARIANTARG* stored) {
             return view.onSprProgress(stored[1].bstrVal, stored[0].bstrVal);
         }},
    };
    return table;
}

const EventRow* findEvent(int sink, DISPID id, const IID& events) {
    for (const auto& row : eventTable())
        if (row.sink == sink && row.id == id && IsEqualIID(*row.events, events))
            return &row;
    return nullptr;
}

} // namespace

HRESULT ProgressEventSink::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, events_)) {
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ProgressEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                  EXCEPINFO*, UINT* argError) {
    const EventRow* row = findEvent(sinkNumber_, id, events_);
    if (!row)
        return S_OK;
    // The handler reads the arguments as the table's types: an event that
    // brings other ones is refused before anything is read.
    const UINT expected = static_cast<UINT>(row->parameters.size());
    if (!params || params->cArgs != expected || (expected > 0 && !params->rgvarg))
        return DISP_E_BADPARAMCOUNT;
    for (UINT argument = 0; argument < expected; ++argument) {
        const UINT stored = expected - 1 - argument;
        if (params->rgvarg[stored].vt != row->parameters[argument]) {
            if (argError)
                *argError = stored;
            return DISP_E_TYPEMISMATCH;
        }
    }
    try {
        row->handle(view_, params->rgvarg);
    } catch (...) {
        // Nothing may escape into the Product API's call.
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

} // namespace quarn
