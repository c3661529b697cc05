#include "productapi/ProductServices.h"

#include "productapi/ComCall.h"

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

ProductLabelTexts productLabelOf(const ComPtr<IProduct>& product) {
    auto identity =
        get(get(product, &IProduct::get_StateServices), &IStateServices::get_IdentityServices);
    auto label = getAs<IProductLabel>(identity, &IIdentityServices::get_Identity);
    ProductLabelTexts texts;
    texts.productId = get(label, &IProductLabel::get_ProductId);
    texts.productType = get(label, &IProductLabel::get_ProductType);
    return texts;
}

} // namespace quarn
