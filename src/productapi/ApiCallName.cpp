/*
 * Names a call by writing its interface id as UUID text and looking that up, with the method's
 * slot, in the interfaces read from the built-in IDL.
 */
#include "productapi/ApiCallName.h"

#include "core/IdlMethods.h"

#include <cstdio>

namespace quarn {

// The text of ProductApi.idl, built in (cmake/EmbedText.cmake).
extern const char kProductApiIdl[];

std::string apiCallName(const ApiCall& call) {
    if (!call.iid)
        return {};
    // Built once, on the first call that has an interface id; later calls reuse it.
    static const std::vector<IdlInterface> interfaces = idlInterfaces(kProductApiIdl);
    const IID& iid = *call.iid;
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0],
                  iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5],
                  iid.Data4[6], iid.Data4[7]);
    return idlMethodName(interfaces, uuid, call.slot);
}

} // namespace quarn
