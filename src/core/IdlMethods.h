#pragma once

// The methods of the Product API's interfaces as its IDL declares them, so
// that a call can be named ("IFlasher.Flash") from its interface and its
// place in the interface's table of methods.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct IdlInterface {
    std::string name;
    std::string uuid; // upper case, "9AAABA21-B294-46F4-AC20-EDF6E4C3552B"
    // In the order of the table of methods, after IUnknown's three: a
    // property's getter by the property's name (as the stand-in's journal
    // names it), its setter as "put_NAME".
    std::vector<std::string> methods;
};

// The interfaces with the "object" attribute that derive from IUnknown,
// in the order of the text; the type library's part (dispinterfaces, the
// class) is not read.
std::vector<IdlInterface> idlInterfaces(std::string_view idl);

// "IFlasher.Flash" for the method at `slot` of the table of methods of the
// interface `uuid` (IUnknown's three come first); empty when the
// declarations know no such method.
std::string idlMethodName(const std::vector<IdlInterface>& interfaces, const std::string& uuid,
                          std::size_t slot);

} // namespace quarn
