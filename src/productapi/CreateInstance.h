#pragma once

#include <windows.h>

#include <unknwn.h>

#include <string>

namespace quarn {

// Creates an object of the class named by a ProgID, or by a class identifier
// text "{...}", in the allowed server contexts. With a local or remote server
// the object is created as IUnknown, put into the running state and then asked
// for `iid`. Returns the HRESULT; `object` stays null on failure.
HRESULT createInstance(const std::wstring& className, DWORD contexts, REFIID iid, void** object);

} // namespace quarn
