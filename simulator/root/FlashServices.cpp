// The flasher: its file list, flashing with progress events, settings data items.

#include "root/DataItems.h"
#include "root/EventSource.h"
#include "root/Objects.h"

#include <ocidl.h>
#include <olectl.h>

namespace sim {

namespace {

// Private identifier that hands out the implementation object of a file list.
const IID kFlashFileListImplementation = {
    0x5b9e07c1, 0x2f4d, 0x4a83, {0x91, 0x6c, 0x0e, 0x77, 0xd2, 0x48, 0x3a, 0xb5}};

// File sub-type codes a file list takes: none, Mcu, Ppm, Content, MemoryCardContent.
constexpr long kLastFileType = 4;
// How a client adds a file to the flasher's list.
constexpr long kAddedFileKind = 2;
// The only option number SetOption accepts.
constexpr long kSkipProductCheckOption = 2;

// The list of paths a flasher will write, offered through one interface for changing it and
// another for passing it to Flash.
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
        return op<IFlashFileList>(
            "IFlashFileList.AddFile", args(path, flagText(extract), parameters, kind, fileType),
            [&] {
                if (!path || !*path)
                    fail("No file path given", E_INVALIDARG);
                // The file kind must be 2 and the file type 0 to 4. Whether the file exists is not
                // tested here but in Flash, so a path may be added before its file is created.
                // Adding a path twice keeps both entries.
                session().requireConstant("file kind", kind, {kAddedFileKind});
                session().requireConstant("file type", fileType, {0, 1, 2, 3, kLastFileType});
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

    // The list behind an IFlashFiles of this DLL; null for a foreign one.
    static quarn::ComPtr<FlashFileList> of(IFlashFiles* files) {
        void* object = nullptr;
        // Succeeds only for lists made by this class. Flash compares the pointer it gets with its
        // own list, so a foreign object, which yields null, counts as a different list.
        if (!files || FAILED(files->QueryInterface(kFlashFileListImplementation, &object)))
            return {};
        return quarn::ComPtr<FlashFileList>::attach(static_cast<FlashFileList*>(object));
    }

  protected:
    // Lets the profile hide the editing interface: with "offer_flash_file_list" off, a query for
    // IFlashFileList is refused while other interfaces are unaffected. The const_cast is there
    // because session() cannot be called on a const object.
    bool offers(REFIID iid) const override {
        return iid != IID_IFlashFileList ||
               const_cast<FlashFileList*>(this)->session().profile().flag("offer_flash_file_list",
                                                                          true);
    }
    HRESULT queryOther(REFIID iid, void** out) override {
        if (iid != kFlashFileListImplementation)
            return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }

  private:
    std::mutex mutex_;
    std::vector<std::wstring> paths_;
};

// A directory does not count as an existing file.
bool fileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One flasher with its own file list, event sinks and number. The session records which number has
// an unfinished flash, so several flashers can exist side by side and Finish can tell whose flash
// it ends.
class Flasher : public SimObject<IFlasher, IConnectionPointContainer> {
  public:
    explicit Flasher(SessionPtr session) : SimObject(std::move(session)) {
        // Written with `this->` because the parameter of the same name hides the method and has
        // already been moved from.
        std::lock_guard lock(this->session().mutex);
        // Incremented before use, so numbers differ between flashers and 0 stays free to mean that
        // no flash is unfinished.
        number_ = ++this->session().lastFlasherNumber;
    }

    // Checks the option and its value but stores neither; later calls behave the same for 0 and 1.
    STDMETHODIMP SetOption(LONG option, LONG value) override {
        return op<IFlasher>("IFlasher.SetOption", args(option, value), [&] {
            session().requireConstant("flasher option", option, {kSkipProductCheckOption});
            session().requireConstant("value of flasher option 2", value, {0, 1});
            session().requireConnectionWhenStrict("flasher_needs_connection");
        });
    }
    STDMETHODIMP get_Files(IUnknown** files) override {
        return opOut<IFlasher>("IFlasher.Files", "", files, [&] {
            quarn::ComPtr<FlashFileList> list = fileList();
            // The pointer type follows the same profile flag as FlashFileList::offers. With the
            // flag off the client starts with IFlashFiles and cannot reach the editing methods by
            // a query either.
            if (session().profile().flag("offer_flash_file_list", true))
                *files = static_cast<IFlashFileList*>(list.detach());
            else
                *files = static_cast<IFlashFiles*>(list.detach());
        });
    }
    // A PIN of four characters appears as "<4 characters>". The PIN itself is not kept.
    STDMETHODIMP SetSmartCardPin(BSTR pin) override {
        // The PIN is a secret: the journal only shows its length.
        std::string shown = "<" + std::to_string(pin ? SysStringLen(pin) : 0) + " characters>";
        return op<IFlasher>("IFlasher.SetSmartCardPin", shown, [&] {
            session().requireConnectionWhenStrict("flasher_needs_connection");
        });
    }
    STDMETHODIMP Flash(IFlashFiles* files) override {
        std::vector<std::wstring> paths;
        // This first look at the list only supplies the file count for the journal. If it fails,
        // the count shown is 0 and the same call inside the operation raises the error properly.
        try {
            paths = fileList()->paths();
        } catch (...) {
            // Raised again inside the operation.
        }
        return op<IFlasher>("IFlasher.Flash", std::to_string(paths.size()) + " files", [&] {
            quarn::ComPtr<FlashFileList> own = fileList();
            // Read again so that the files checked below are those in the list when the operation
            // runs, not when its text was made.
            paths = own->paths();
            if (!files)
                fail("No flash file list given", E_POINTER);
            // Compares object identity, not contents. Without the strict rule another list is
            // tolerated, but the paths used are still those of this flasher's own list.
            if (FlashFileList::of(files).get() != own.get() &&
                session().profile().strict("object_origins"))
                fail("The flash file list is not this flasher's own list (IFlasher.Files)",
                     E_INVALIDARG);
            session().requireOnline();
            {
                // The phone's flash is under way from here, failed or not,
                // until this flasher finishes it.
                std::lock_guard lock(session().mutex);
                session().unfinishedFlashBy = number_;
            }
            // A missing file raises only after the flash has been marked as unfinished, so the
            // client still has to call Finish after this error.
            for (const std::wstring& path : paths)
                if (!fileExists(path))
                    fail("Flash file not found: " + utf8(path),
                         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
            long count = static_cast<long>(paths.size());
            std::vector<Event> progress;
            // Gives five events, for 0, 25, 50, 75 and 100 percent, each with the total number of
            // files as its last argument.
            for (long percent = 0; percent <= 100; percent += 25)
                progress.push_back(
                    {1, {textArg("Flashing"), numberArg(percent), numberArg(count)}});
            deliverEvents(session().profile(), events_, std::move(progress), 5);
        });
    }
    STDMETHODIMP Finish() override {
        // A flasher answers for its own flash only: the Finish of another
        // leaves it unfinished, and its journal line says so.
        const bool ownerOnly = session().profile().strict("flash_session_owner");
        bool othersLeftOpen = false;
        {
            // The state is read ahead of the operation because the journal text depends on it. The
            // lock ends with this block, since the operation takes the same mutex again.
            std::lock_guard lock(session().mutex);
            othersLeftOpen = ownerOnly && session().unfinishedFlashBy != 0 &&
                             session().unfinishedFlashBy != number_;
        }
        return op<IFlasher>("IFlasher.Finish", othersLeftOpen ? kOthersFlashLeftOpen : "", [&] {
            session().requireConnectionWhenStrict("flasher_needs_connection");
            std::lock_guard lock(session().mutex);
            // If flasher 1 has an unfinished flash and flasher 2 calls Finish, the strict rule
            // leaves the 1 in place and the call still succeeds. Without the rule any flasher's
            // Finish resets it to 0.
            if (!ownerOnly || session().unfinishedFlashBy == number_)
                session().unfinishedFlashBy = 0;
        });
    }
    STDMETHODIMP get_Settings(IDataItems** items) override {
        return opOut<IFlasher>("IFlasher.Settings", "", items, [&] {
            std::vector<ItemState> states;
            // Items start with result 0, meaning not yet processed. The list is tagged with this
            // flasher as its origin, which WriteSettings checks under the strict rule.
            for (const DataItemSpec& spec : settingsItems(*session().loadedPackage()))
                states.push_back(ItemState{spec.name, spec.version, 0, 0, ""});
            *items = new DataItems(sessionPtr(), std::move(states), this);
        });
    }
    STDMETHODIMP WriteSettings(IDataItems* items) override {
        return op<IFlasher>("IFlasher.WriteSettings", "", [&] {
            // Raises for a null list or one from elsewhere before any event is sent.
            quarn::ComPtr<DataItems> list =
                DataItems::from(items, this, "this flasher's settings (IFlasher.Settings)");
            session().requireOnline();
            std::vector<ItemState> states = list->snapshot();
            long n = static_cast<long>(states.size());
            std::vector<Event> progress;
            // Positions are shown from 1: the first of three items reads "1 of 3" and carries the
            // numbers 1 and 3.
            for (long i = 0; i < n; ++i)
                progress.push_back(
                    {2,
                     {textArg("Starting to backup/restore data item: " + states[i].name + ", " +
                              std::to_string(i + 1) + " of " + std::to_string(n)),
                      numberArg(i + 1), numberArg(n)}});
            deliverEvents(session().profile(), events_, std::move(progress));
            // Comes after the events, so a handler that looks at an item during delivery still
            // sees its earlier status. With "late_events" the last event arrives when the results
            // are already set.
            list->applyResults("setting.");
        });
    }

    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        // Only the flasher's event interface has a connection point. Each call makes a new one,
        // but they all share `events_`, so a cookie obtained from one can be removed through
        // another.
        if (iid != DIID_IFlasherEvents)
            return CONNECT_E_NOCONNECTION;
        *point = newConnectionPoint(this, events_);
        return S_OK;
    }

  private:
    static constexpr const char* kOthersFlashLeftOpen =
        "<another flasher's flash stays unfinished>";

    // Creates the list on first use from the package loaded at that time, and returns the same
    // list from then on. Loading another package later does not change it. If no list could be
    // made, `files_` stays empty and the next call tries again.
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

    long number_ = 0;
    std::mutex mutex_;
    quarn::ComPtr<FlashFileList> files_;
    // Shared, not owned outright, because connection points and the thread of a late event use the
    // sinks independently of the flasher's lifetime.
    std::shared_ptr<EventSinks> events_ = std::make_shared<EventSinks>(DIID_IFlasherEvents);
};

class FlashServices : public SimObject<IFlashServices> {
  public:
    using SimObject::SimObject;

    // Every read makes a new flasher with a new number and its own file list. A client must keep
    // the object it got: reading the property again before Finish gives a flasher that does not
    // own the flash.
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
