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

ComPtr<IModeControl> modeControlOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_ControlServices), &IControlServices::get_ModeControl);
}

ComPtr<ICommands> commandsOf(const ComPtr<IProduct>& product) {
    return get(get(product, &IProduct::get_ControlServices), &IControlServices::get_Commands);
}

} // namespace quarn
