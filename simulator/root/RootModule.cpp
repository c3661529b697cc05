// Entry points of pa_root.dll, called by the loader: the root object of a new
// simulated phone session, the operation count of a root's session, and
// whether the DLL may be unloaded.

#include "common/ComObject.h"
#include "root/Objects.h"

extern "C" HRESULT WINAPI CreateProductRoot(LONG firstNumber, IUnknown** root) {
    if (!root)
        return E_POINTER;
    *root = nullptr;
    try {
        auto session = std::make_shared<sim::Session>(firstNumber);
        *root = sim::newRoot(session);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

extern "C" LONG WINAPI OperationCount(IUnknown* root) {
    return sim::operationCountOf(root);
}

// The loader's own call that handed out the root object, for the phone's journal.
extern "C" void WINAPI NoteLoaderCall(IUnknown* root, const char* line) {
    if (auto session = sim::sessionOf(root); session && line)
        session->gate().noteEarlierCall(line);
}

// The journal of the phone that the root's connection named (empty when
// none has one): its length, and as much of it as fits into `path`.
extern "C" LONG WINAPI PhoneJournal(IUnknown* root, wchar_t* path, LONG size) {
    auto session = sim::sessionOf(root);
    const std::wstring journal = session ? session->gate().ownJournal() : std::wstring();
    if (path && size > 0)
        lstrcpynW(path, journal.c_str(), size);
    return static_cast<LONG>(journal.size());
}

// How many objects of this DLL are alive (what a client may still hold).
extern "C" LONG WINAPI LiveObjectCount() {
    return sim::moduleReferences();
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return sim::moduleReferences() == 0 && sim::pendingWork() == 0 ? S_OK : S_FALSE;
}

// The DLL's own entry point, which has nothing to do. Without one, the linker
// takes the first DllMain that a linked library offers: Crypto++'s, which
// reads this whole file and runs the library's self-tests at every load
// (about half of a short run's time under Wine).
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
