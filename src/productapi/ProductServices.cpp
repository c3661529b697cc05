#include "productapi/ProductServices.h"

#include "productapi/Bstr.h"
#include "productapi/ComCall.h"
#include "productapi/TextConversion.h"

namespace quarn {

ComPtr<IConnection> connectionOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_ConnectionServices),
               &IConnectionServices::get_Connection);
}

ComPtr<IProductMode> productModeOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_StateServices), &IStateServices::get_Mode);
}

ComPtr<IPowerControl> powerControlOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_PowerServices), &IPowerServices::get_PowerControl);
}

ComPtr<IModeControl> modeControlOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_ControlServices), &IControlServices::get_ModeControl);
}

ComPtr<ICommands> commandsOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_ControlServices), &IControlServices::get_Commands);
}

namespace {

std::optional<std::string> labelText(const ComPtr<IProductLabel>& label,
                                     HRESULT (STDMETHODCALLTYPE IProductLabel::*read)(BSTR*)) {
    Bstr text;
    call(label, read, text.put());
    if (text.isNull())
        return std::nullopt;
    return toNarrow(text);
}

} // namespace

ProductLabelTexts productLabelOf(const ComPtr<IProduct>& product) {
    auto identity =
        get(get(product, &IProduct::get_StateServices), &IStateServices::get_IdentityServices);
    auto label = getAs<IProductLabel>(identity, &IIdentityServices::get_Identity);
    ProductLabelTexts texts;
    texts.productId = labelText(label, &IProductLabel::get_ProductId);
    texts.productType = labelText(label, &IProductLabel::get_ProductType);
    return texts;
}

} // namespace quarn
