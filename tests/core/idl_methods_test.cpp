// A call's name from the Product API's declarations: each interface's methods
// in the order of its table of methods, properties by the journal's names.

#include "core/IdlMethods.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

// The text holds traps for a simple parser: an interface inside a comment, a forward declaration
// without a body, a comment between two methods, a method over two lines, and a dispinterface
// inside a library.
const char* const kIdl = R"(
// A comment with interface IFake : IUnknown { HRESULT Nothing(); }
import "oaidl.idl";
interface IPrinter;

[object, uuid(9aaaba21-b294-46f4-ac20-edf6e4c3552b), pointer_default(unique)]
interface IPrinter : IUnknown
{
    [propget] HRESULT Count([out, retval] LONG* count);
    // Between two methods.
    [propput] HRESULT Count([in] LONG count);
    HRESULT Print([in] BSTR text, [in] LONG copies,
                  [out, retval] LONG* printed);
    HRESULT Stop();
}

[object, uuid(CFE927C0-E203-4A5A-A884-A8C98C213D72), pointer_default(unique)]
interface IScanner : IUnknown
{
    HRESULT Scan([out, retval] IUnknown** page);
}

[uuid(5330258F-3578-4C03-B2B3-7884DE1BFBA2), version(1.0)]
library PrinterLib
{
    [uuid(61EDB578-296D-4709-A5F0-5DF0EC376745)]
    dispinterface IPrinterEvents
    {
    properties:
    methods:
        [id(1)] HRESULT Printed([in] LONG page);
    }
}
)";

TEST(IdlMethods, CallsAreNamedByTheirInterfaceAndPlace) {
    const std::vector<IdlInterface> interfaces = idlInterfaces(kIdl);
    // The commented-out IFake, the forward declaration of IPrinter and the library's
    // IPrinterEvents must not add entries.
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].name, "IPrinter");
    // The declaration writes this uuid in small letters; the parsed form is in capitals.
    EXPECT_EQ(interfaces[0].uuid, "9AAABA21-B294-46F4-AC20-EDF6E4C3552B");
    struct Case {
        const char* uuid;
        std::size_t slot;
        const char* name;
    };
    // Slots 0 to 2 are IUnknown's three methods, so the first declared method has slot 3. The
    // getter and the setter of Count take a slot each, which puts Print at 5 and Stop at 6, the
    // last one. The row in small letters shows that the lookup ignores the case of the uuid.
    const Case cases[] = {
        {"9AAABA21-B294-46F4-AC20-EDF6E4C3552B", 3, "IPrinter.Count"},
        {"9AAABA21-B294-46F4-AC20-EDF6E4C3552B", 4, "IPrinter.put_Count"},
        {"9AAABA21-B294-46F4-AC20-EDF6E4C3552B", 5, "IPrinter.Print"},
        {"9aaaba21-b294-46f4-ac20-edf6e4c3552b", 6, "IPrinter.Stop"},
        {"CFE927C0-E203-4A5A-A884-A8C98C213D72", 3, "IScanner.Scan"},
        // IUnknown's own, beyond the table, an interface not declared, the
        // type library's.
        {"9AAABA21-B294-46F4-AC20-EDF6E4C3552B", 0, ""},
        {"9AAABA21-B294-46F4-AC20-EDF6E4C3552B", 2, ""},
        {"9AAABA21-B294-46F4-AC20-EDF6E4C3552B", 7, ""},
        {"CFE927C0-E203-4A5A-A884-A8C98C213D73", 3, ""},
        {"61EDB578-296D-4709-A5F0-5DF0EC376745", 3, ""},
    };
    // An empty name means that no declared method was found; the lookup does not fail in another
    // way.
    for (const Case& c : cases)
        EXPECT_EQ(idlMethodName(interfaces, c.uuid, c.slot), c.name) << c.uuid << " " << c.slot;
}

} // namespace
} // namespace quarn
