#pragma once

#include "productapi/ComPtr.h"

#include <ProductApi.h>

#include <optional>
#include <string>

namespace quarn {

// The product's services that a run uses throughout. Each raises ComError.
ComPtr<IConnection> connectionOf(const ComPtr<IProduct>& product);
ComPtr<IProductMode> productModeOf(const ComPtr<IProduct>& product);
ComPtr<IPowerControl> powerControlOf(const ComPtr<IProduct>& product);
ComPtr<IModeControl> modeControlOf(const ComPtr<IProduct>& product);
ComPtr<ICommands> commandsOf(const ComPtr<IProduct>& product);

// The phone's identity on its label, of which its SPR file is named; none
// where the Product API gives an absent text.
struct ProductLabelTexts {
    std::optional<std::string> productType;
    std::optional<std::string> productId;
};
// Read as the SPR step reads them: IProduct.StateServices,
// IStateServices.IdentityServices, IIdentityServices.Identity,
// IProductLabel.ProductId, IProductLabel.ProductType.
ProductLabelTexts productLabelOf(const ComPtr<IProduct>& product);

} // namespace quarn
