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

} // namespace quarn
