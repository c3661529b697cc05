/*
 * Turns a failed COM call into a ComError and words it for display. raiseComError collects the
 * error object, the constructor reads its description once, and the text functions work from that
 * stored copy.
 */
#include "productapi/ComError.h"

#include "core/ErrorCode.h"
#include "productapi/Bstr.h"
#include "productapi/TextConversion.h"

namespace quarn {

namespace {

std::string describe(IErrorInfo* info) {
    if (!info)
        return {};
    Bstr text;
    if (FAILED(info->GetDescription(text.put())))
        return {};
    // A description that cannot be converted counts as none; an error leaving here would replace
    // the failure being reported.
    try {
        return toNarrow(text.view());
    } catch (const ComError&) {
        return {};
    }
}

} // namespace

// info_ is declared before description_, so describe already sees the reference moved in.
ComError::ComError(HRESULT code, ComPtr<IErrorInfo> info)
    : code_(code), info_(std::move(info)), description_(describe(info_.get())) {}

void raiseComError(HRESULT code, IUnknown* object, REFIID iid) {
    ComPtr<IErrorInfo> info;
    if (object) {
        ComPtr<ISupportErrorInfo> support;
        // The thread's error object may stem from an earlier, unrelated call, so it is used only
        // when the object confirms that it supplies error information for `iid`.
        if (SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo,
                                             reinterpret_cast<void**>(support.put()))) &&
            support->InterfaceSupportsErrorInfo(iid) == S_OK) {
            // S_FALSE, which means no error object, is a success code too, hence the comparison
            // with S_OK.
            if (GetErrorInfo(0, info.put()) != S_OK)
                info.reset();
        }
    }
    throw ComError(code, std::move(info));
}

std::string comErrorText(const ComError& error) {
    return error.description() + " (" + hexCode(error.code()) + ")";
}

std::string comFailureText(const ComError& error) {
    if (error.description().empty())
        return "Fatal startup error.\n       Verify that you have installed both Trevik Product "
               "and Communication APIs.";
    return comErrorText(error);
}

std::string comFailureReport(const ComError& error) {
    return errorLines(comFailureText(error), true);
}

} // namespace quarn
