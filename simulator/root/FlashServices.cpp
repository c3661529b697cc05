// The flasher: its file list, flashing with progress events, settings data items.

#include "root/DataItems.h"
#include "root/EventSource.h"
#include "root/Objects.h"

#include <ocidl.h>
#include <olectl.h>

namespace sim {

namespace {

class FlashFileList : public SimObject<IFlashFileList, IFlashFiles> {
  public:
    FlashFileList(SessionPtr session, std::vector<std::wstring> paths)
        : SimObject(std::move(session)), paths_(std::move(paths)) {}

    STDMETHODIMP Clear() override {
        return op<IFlashFileList>("IFlashFileList.Clear", "", [&] {
            std::lock_guard lock(mutex_);
            paths_.clear();
        });
    }
    STDMETHODIMP AddFile(BSTR path, VARIANT_BOOL extract, BSTR parameters, LONG kind,
                         LONG fileType) override {
        return op<IFlashFileList>("IFlashFileList.AddFile",
                                  args(path, flagText(extract), parameters, kind, fileType), [&] {
                                      if (!path || !*path)
                                          fail("No file path given", E_INVALIDARG);
                                      std::lock_guard lock(mutex_);
                                      paths_.push_back(path);
                                  });
    }
    STDMETHODIMP get_Count(LONG* count) override {
        return opOut<IFlashFiles>("IFlashFiles.Count", "", count, [&] {
            std::lock_guard lock(mutex_);
            *count = static_cast<LONG>(paths_.size());
        });
    }

    std::vector<std::wstring> paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::wstring> paths_;
};

bool fileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class Flasher : public SimObject<IFlasher, IConnectionPointContainer> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP SetOption(LONG option, LONG value) override {
        return op<IFlasher>("IFlasher.SetOption", args(option, value), [] {});
    }
    STDMETHODIMP get_Files(IUnknown** files) override {
        return opOut<IFlasher>("IFlasher.Files", "", files, [&] {
            quarn::ComPtr<FlashFileList> list = fileList();
            *files = static_cast<IFlashFileList*>(list.detach());
        });
    }
    STDMETHODIMP SetSmartCardPin(BSTR pin) override {
        // The PIN is a secret: the journal only shows its length.
        std::string shown = "<" + std::to_string(pin ? SysStringLen(pin) : 0) + " characters>";
        return op<IFlasher>("IFlasher.SetSmartCardPin", shown, [] {});
    }
    STDMETHODIMP Flash(IFlashFiles* files) override {
        std::vector<std::wstring> paths;
        try {
            paths = fileList()->paths();
        } catch (...) {
            // Raised again inside the operation.
        }
        return op<IFlasher>("IFlasher.Flash", std::to_string(paths.size()) + " files", [&] {
            paths = fileList()->paths();
            if (!files)
                fail("No flash file list given", E_POINTER);
            session().requireOnline();
            for (const std::wstring& path : paths)
                if (!fileExists(path))
                    fail("Flash file not found: " + utf8(path),
                         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
            long count = static_cast<long>(paths.size());
            runOnWorker([&] {
                for (long percent = 0; percent <= 100; percent += 25) {
                    fireEvent(*events_, 1,
                              {textArg("Flashing"), numberArg(percent), numberArg(count)});
                    Sleep(5);
                }
            });
        });
    }
    STDMETHODIMP Finish() override {
        return op<IFlasher>("IFlasher.Finish", "", [] {});
    }
    STDMETHODIMP get_Settings(IDataItems** items) override {
        return opOut<IFlasher>("IFlasher.Settings", "", items, [&] {
            std::vector<ItemState> states;
            for (const DataItemSpec& spec : settingsItems(*session().loadedPackage()))
                states.push_back(ItemState{spec.name, spec.version, 0, 0, ""});
            *items = new DataItems(sessionPtr(), std::move(states));
        });
    }
    STDMETHODIMP WriteSettings(IDataItems* items) override {
        return op<IFlasher>("IFlasher.WriteSettings", "", [&] {
            quarn::ComPtr<DataItems> list = DataItems::of(items);
            session().requireOnline();
            std::vector<ItemState> states = list->snapshot();
            long n = static_cast<long>(states.size());
            runOnWorker([&] {
                for (long i = 0; i < n; ++i)
                    fireEvent(*events_, 2,
                              {textArg("Starting to backup/restore data item: " + states[i].name +
                                       ", " + std::to_string(i + 1) + " of " + std::to_string(n)),
                               numberArg(i + 1), numberArg(n)});
            });
            list->applyResults("setting.");
        });
    }

    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        if (iid != DIID_IFlasherEvents)
            return CONNECT_E_NOCONNECTION;
        *point = newConnectionPoint(this, events_);
        return S_OK;
    }

  private:
    quarn::ComPtr<FlashFileList> fileList() {
        std::lock_guard lock(mutex_);
        if (!files_) {
            std::vector<std::wstring> paths;
            for (const PackageFile& file : configurationFiles(*session().loadedPackage()))
                paths.push_back(file.path);
            files_ = quarn::ComPtr<FlashFileList>::attach(new FlashFileList(sessionPtr(), paths));
        }
        return files_;
    }

    std::mutex mutex_;
    quarn::ComPtr<FlashFileList> files_;
    std::shared_ptr<EventSinks> events_ = std::make_shared<EventSinks>(DIID_IFlasherEvents);
};

class FlashServices : public SimObject<IFlashServices> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_Flasher(IFlasher** flasher) override {
        return opOut<IFlashServices>("IFlashServices.Flasher", "", flasher,
                                     [&] { *flasher = new Flasher(sessionPtr()); });
    }
};

} // namespace

IFlashServices* newFlashServices(SessionPtr session) {
    return new FlashServices(std::move(session));
}

} // namespace sim
