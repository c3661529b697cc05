/*
 * Loads the root DLL, creates its root object and carries out the loader's calls through gate_,
 * which counts them. Load and LoadFrom differ only in where the path comes from; both first bring
 * the count up to date, clear the journal and then run loadRoot inside the gate. Unload drops the
 * root object and frees the DLL if the DLL agrees. These three calls hold mutex_ throughout,
 * because module_, modulePath_, root_ and gate_ are shared; the private helpers take no lock
 * themselves.
 */
#include "loader/Loader.h"

#include "common/Args.h"

namespace sim {

namespace {

using CreateRootFunction = HRESULT(WINAPI*)(LONG, IUnknown**);
using CountFunction = LONG(WINAPI*)(IUnknown*);
using CanUnloadFunction = HRESULT(WINAPI*)();
using LiveCountFunction = LONG(WINAPI*)();
using NoteCallFunction = void(WINAPI*)(IUnknown*, const char*);
using PhoneJournalFunction = LONG(WINAPI*)(IUnknown*, wchar_t*, LONG);

const wchar_t kInstallKey[] = L"Software\\Torvane\\Trevik\\Product API A";

// An absolute path with backslashes is what LOAD_WITH_ALTERED_SEARCH_PATH requires, and it lets
// loadRoot compare the path with modulePath_.
std::wstring fullPath(const std::wstring& path) {
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        fail("Invalid Product API path: " + utf8(path), HRESULT_FROM_WIN32(GetLastError()));
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(n);
    for (wchar_t& c : full)
        if (c == L'/')
            c = L'\\';
    return full;
}

// Gives null when the DLL lacks the export, so a caller must test the result before calling it.
template <class F>
F exported(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

std::wstring installationFolder() {
    wchar_t buffer[MAX_PATH] = {};
    // RegGetValueW takes the size in bytes, not in characters.
    DWORD size = sizeof buffer;
    LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, kInstallKey, L"InstPath", RRF_RT_REG_SZ,
                                  nullptr, buffer, &size);
    if (status != ERROR_SUCCESS || buffer[0] == 0)
        fail("The Product API installation folder is not registered (InstPath)",
             status != ERROR_SUCCESS ? HRESULT_FROM_WIN32(status) : E_FAIL);
    std::wstring folder = buffer;
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

Loader::Loader() : gate_(Profile::fromEnvironment()) {}

Loader::~Loader() {
    releaseRoot();
}

void Loader::takeOverCount() {
    if (!module_ || !root_)
        return;
    if (auto count = exported<CountFunction>(module_, "OperationCount")) {
        long counted = count(root_.get());
        // The count only moves forward: with the loader at 3 and the root DLL at 7 the loader goes
        // on from 7, while a lower number is ignored.
        if (counted > gate_.count())
            gate_.continueAfter(counted);
    }
    // The loader's calls from now on belong to the phone's journal too.
    if (auto phoneJournal = exported<PhoneJournalFunction>(module_, "PhoneJournal")) {
        // The first call asks for the length alone; the second passes one more, for the
        // terminating null that a wstring has room for behind its text.
        std::wstring path(static_cast<size_t>(phoneJournal(root_.get(), nullptr, 0)), L'\0');
        if (!path.empty())
            phoneJournal(root_.get(), path.data(), static_cast<LONG>(path.size() + 1));
        gate_.useJournal(path);
    }
}

void Loader::noteLoadCall() {
    if (!module_ || !root_)
        return;
    if (auto note = exported<NoteCallFunction>(module_, "NoteLoaderCall"))
        note(root_.get(), gate_.lastLine().c_str());
}

STDMETHODIMP Loader::Load(IUnknown** root) {
    if (root)
        *root = nullptr;
    std::lock_guard lock(mutex_);
    // Must come before the gate runs, so that this call is numbered after those the root DLL
    // counted. It may also set the old session's journal, which is why the journal is cleared
    // after it.
    takeOverCount();
    // A new session: no phone named yet.
    gate_.useJournal({});
    const HRESULT result = gate_.run(IID_IProductApiLoader, "IProductApiLoader.Load", "", [&] {
        if (!root)
            fail("No place for the root object", E_POINTER);
        loadRoot(installationFolder() + L"pa_root.dll", root);
    });
    // Only now does root_ hold the new session's object, which is to receive the line.
    if (SUCCEEDED(result))
        noteLoadCall();
    return result;
}

STDMETHODIMP Loader::LoadFrom(BSTR rootDllPath, IUnknown** root) {
    if (root)
        *root = nullptr;
    std::lock_guard lock(mutex_);
    takeOverCount();
    gate_.useJournal({});
    const HRESULT result =
        gate_.run(IID_IProductApiLoader, "IProductApiLoader.LoadFrom", args(rootDllPath), [&] {
            if (!root)
                fail("No place for the root object", E_POINTER);
            if (!rootDllPath || !*rootDllPath)
                fail("No Product API path given", E_INVALIDARG);
            loadRoot(rootDllPath, root);
        });
    if (SUCCEEDED(result))
        noteLoadCall();
    return result;
}

STDMETHODIMP Loader::Unload() {
    std::lock_guard lock(mutex_);
    takeOverCount();
    return gate_.run(IID_IProductApiLoader, "IProductApiLoader.Unload", "", [&] {
        // Our own reference goes first, so that liveObjects does not count it. A refused Unload
        // has therefore already given up root_. With the strict rule off, the call succeeds even
        // if the DLL has to stay loaded.
        releaseRoot();
        // The DLL cannot go while the client holds objects of it.
        if (module_ && liveObjects() > 0 && gate_.profile().strict("unload_with_live_objects"))
            fail("Objects of the Product API are still alive: release them before Unload");
    });
}

void Loader::loadRoot(const std::wstring& path, IUnknown** root) {
    std::wstring full = fullPath(path);
    // Windows file names ignore case, so a path that differs only in case reuses the loaded DLL.
    if (module_ && _wcsicmp(full.c_str(), modulePath_.c_str()) != 0)
        releaseRoot();
    if (!module_) {
        // The altered search path looks for the DLL's dependencies in its own folder instead of
        // the program's.
        HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module)
            fail("Cannot load the Product API " + utf8(full), HRESULT_FROM_WIN32(GetLastError()));
        module_ = module;
        modulePath_ = full;
    }
    auto create = exported<CreateRootFunction>(module_, "CreateProductRoot");
    if (!create)
        fail("Not a Product API root DLL: " + utf8(full), E_NOINTERFACE);
    quarn::ComPtr<IUnknown> object;
    HRESULT hr = create(gate_.count() + 1, object.put());
    if (FAILED(hr))
        fail("The Product API root object could not be created", hr);
    root_ = object;
    // With the flag false the call still succeeds, but the client's pointer stays null.
    if (gate_.profile().flag("load_returns_root", true))
        *root = object.detach();
}

long Loader::liveObjects() {
    auto count = module_ ? exported<LiveCountFunction>(module_, "LiveObjectCount") : nullptr;
    // A DLL without the export counts as having no live objects.
    return count ? count() : 0;
}

void Loader::releaseRoot() {
    // The count can be asked for only while root_ exists, so this precedes the reset.
    takeOverCount();
    root_.reset();
    if (!module_)
        return;
    // Objects of the root DLL may still be held by the client: then it stays loaded.
    auto canUnload = exported<CanUnloadFunction>(module_, "DllCanUnloadNow");
    // Without the export nothing tells whether the DLL can go, so it stays loaded.
    if (canUnload && canUnload() == S_OK) {
        FreeLibrary(module_);
        module_ = nullptr;
        modulePath_.clear();
    }
}

} // namespace sim
