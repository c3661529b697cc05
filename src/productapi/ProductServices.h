#pragma once

#include "productapi/ComPtr.h"

#include <ProductApi.h>

namespace quarn {

// The product's services that a run uses throughout. Each raises ComError.
ComPtr<IConnection> connectionOf(const ComPtr<IProduct>& product);
ComPtr<IProductMode> productModeOf(const ComPtr<IProduct>& product);
// 0 powers the phone down, 1 up.
void setPower(const ComPtr<IProduct>& product, LONG state);

} // namespace quarn
