#pragma once

#include "productapi/ComPtr.h"

#include <ProductApi.h>

namespace quarn {

// The product's services that a run uses throughout. Each raises ComError.
ComPtr<IConnection> connectionOf(const ComPtr<IProduct>& product);
ComPtr<IProductMode> productModeOf(const ComPtr<IProduct>& product);
ComPtr<IPowerControl> powerControlOf(const ComPtr<IProduct>& product);
ComPtr<IModeControl> modeControlOf(const ComPtr<IProduct>& product);
ComPtr<ICommands> commandsOf(const ComPtr<IProduct>& product);

} // namespace quarn
