#include "common/OperationGate.h"

#include "common/Text.h"
#include "platform/WholeFile.h"

#include <oleauto.h>

#include <algorithm>

namespace sim {

namespace {

// Appends the text in one write, so that lines stay whole beside other
// writers. Another session or phone process may append to the same journal
// at the same moment, and Wine finds the end and writes in two steps, so two
// appends can land on one place: the writers take turns by an exclusive lock
// on a range far beyond any data, which hinders nobody's reads.
void appendText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED range{};
    range.OffsetHigh = 0x7FFFFFFF;
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range) != FALSE;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (locked)
        UnlockFileEx(file, 0, 1, 0, &range);
    CloseHandle(file);
}

void appendToFile(const std::wstring& path, const std::string& line) {
    appendText(path, line + "\n");
}

std::atomic<long> operationsBegunCount{0};

// Console control events (an operator's Ctrl+C) that reach the process while
// a call is held. The system runs the process's handlers one after another
// on a thread of its own, the last installed first: this one, installed at
// the first hold, comes before the client's, and notes the thread. Once that
// thread has ended, every handler of the process, the client's among them,
// has had the event.
std::mutex controlThreadsMutex;
std::vector<HANDLE> controlThreads;

BOOL WINAPI noteControlEvent(DWORD) {
    HANDLE thread = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                        SYNCHRONIZE, FALSE, 0)) {
        std::lock_guard lock(controlThreadsMutex);
        controlThreads.push_back(thread);
    }
    return FALSE; // the client's own handlers decide what the event does
}

void noteControlEvents() {
    static const bool installed = SetConsoleCtrlHandler(noteControlEvent, TRUE) != FALSE;
    (void)installed;
}

// How many noted events every handler has had.
int handledControlEvents() {
    std::lock_guard lock(controlThreadsMutex);
    return static_cast<int>(
        std::count_if(controlThreads.begin(), controlThreads.end(), [](HANDLE thread) {
            return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        }));
}

// The held call's file's last line: "console events N".
std::string eventsLine(int handled) {
    return "console events " + std::to_string(handled) + "\n";
}

// Puts `text` in place of the held call's file, only while the file is
// there: a test that has deleted it has let the call go on.
void rewriteHeldFile(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        SetEndOfFile(file);
    CloseHandle(file);
}

} // namespace

OperationGate::OperationGate(Profile profile, long firstNumber)
    : next_(firstNumber), journalPath_(environment(L"PRODUCTAPI_SIM_JOURNAL")),
      ownJournal_(wide(profile.text("journal", ""))), keepLines_(profile.hasPhones()) {
    profiles_.push_back(std::make_unique<const Profile>(std::move(profile)));
    current_ = profiles_.back().get();
}

bool OperationGate::selectPhone(const std::string& connection) {
    std::lock_guard lock(mutex_);
    const Profile& base = *profiles_.front();
    if (!base.hasPhones())
        return false;
    auto phone = std::make_unique<const Profile>(base.forPhone(connection));
    const bool another = phone->phone() != profile().phone();
    if (another) {
        const std::wstring journal = wide(phone->text("journal", ""));
        if (!journal.empty() && journal != ownJournal_ && !keptLines_.empty()) {
            std::string text;
            for (const std::string& line : keptLines_)
                text += line + "\n";
            appendText(journal, text);
        }
        ownJournal_ = journal;
        profiles_.push_back(std::move(phone));
        current_ = profiles_.back().get();
    }
    // Only the first connection's phone gets the session from its start.
    keepLines_ = false;
    keptLines_.clear();
    return another;
}

void OperationGate::useJournal(const std::wstring& path) {
    std::lock_guard lock(mutex_);
    ownJournal_ = path.empty() ? wide(profile().text("journal", "")) : path;
}

void OperationGate::noteEarlierCall(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (keepLines_)
        keptLines_.insert(keptLines_.begin(), line);
}

std::string OperationGate::lastLine() const {
    std::lock_guard lock(mutex_);
    return lastLine_;
}

std::wstring OperationGate::ownJournal() const {
    std::lock_guard lock(mutex_);
    return ownJournal_;
}

long OperationGate::count() const {
    std::lock_guard lock(mutex_);
    return next_ - 1;
}

void OperationGate::continueAfter(long count) {
    std::lock_guard lock(mutex_);
    next_ = count + 1;
}

void OperationGate::setLineListener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

long operationsBegun() {
    return operationsBegunCount.load();
}

std::optional<Failure> OperationGate::enter(const std::string& name, long& number, long& call) {
    ++operationsBegunCount;
    std::lock_guard lock(mutex_);
    number = next_++;
    call = ++callsByName_[name];
    const Profile& rules = profile();
    if (!rules.error().empty())
        return Failure{E_FAIL, "Simulator profile: " + rules.error()};
    for (const OperationRule& rule : rules.operationRules())
        if (rule.operation == name && (rule.call == 0 || rule.call == call))
            return rule.failure;
    if (auto it = rules.nthRules().find(number); it != rules.nthRules().end())
        return it->second;
    if (const auto& from = rules.fromRule(); from && number >= from->first)
        return from->second;
    return std::nullopt;
}

void OperationGate::holdIfAsked(long number, const std::string& name, long call) const {
    const Profile& rules = profile();
    const std::string* heldBy = nullptr;
    if (const auto hold = rules.holds().find(number); hold != rules.holds().end())
        heldBy = &hold->second;
    else if (const auto named = rules.namedHolds().find({name, call});
             named != rules.namedHolds().end())
        heldBy = &named->second;
    if (!heldBy)
        return;
    // The file tells the test which call is held; the test removes it to let
    // the call go on. A test that never does is not waited for forever.
    // It is written whole, so that a test that sees it never reads it half
    // written; the process too, so that a test can act on the one client
    // that waits; and, kept up to date while the call is held, how many
    // console control events every handler of the process has had, so that
    // a test that presses Ctrl+C lets the call go on once the client has
    // seen each press.
    noteControlEvents();
    const std::string text = name + "\nprocess " + std::to_string(GetCurrentProcessId()) + "\n";
    int reported = handledControlEvents();
    if (!quarn::writeWholeFile(*heldBy, text + eventsLine(reported)))
        return;
    const std::wstring path = wide(*heldBy);
    constexpr ULONGLONG kLongestHoldMs = 120000;
    const ULONGLONG until = GetTickCount64() + kLongestHoldMs;
    while (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
           GetTickCount64() < until) {
        if (const int handled = handledControlEvents(); handled != reported) {
            reported = handled;
            rewriteHeldFile(path, text + eventsLine(handled));
        }
        Sleep(5);
    }
}

void OperationGate::delayIfAsked(const std::string& name, long call) const {
    const auto& delays = profile().delays();
    auto delay = delays.find({name, call});
    if (delay == delays.end())
        delay = delays.find({name, 0});
    // Time on the phone: the call returns when the phone is done, as a real
    // one does, whoever waits for it.
    if (delay != delays.end() && delay->second > 0)
        Sleep(static_cast<DWORD>(delay->second));
}

HRESULT OperationGate::leave(REFIID iid, const std::string& name, const std::string& args,
                             const std::optional<Failure>& failure) {
    std::string line = name + "(" + args + ")";
    if (failure)
        line += " -> " + hexCode(failure->code);
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(mutex_);
        if (!journalPath_.empty())
            appendToFile(journalPath_, line);
        if (!ownJournal_.empty() && ownJournal_ != journalPath_)
            appendToFile(ownJournal_, line);
        if (keepLines_)
            keptLines_.push_back(line);
        lastLine_ = line;
        listener = listener_;
    }
    if (listener)
        listener(line);
    if (!failure)
        return S_OK;
    // Last, so that nothing above can disturb the thread's error object.
    setErrorInfo(iid, name, *failure);
    return failure->code;
}

void setErrorInfo(REFIID iid, const std::string& source, const Failure& failure) {
    if (!failure.description) {
        SetErrorInfo(0, nullptr);
        return;
    }
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)))
        return;
    std::wstring description = wide(*failure.description);
    std::wstring sourceText = wide(source);
    create->SetGUID(iid);
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    create->SetSource(const_cast<LPOLESTR>(sourceText.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

} // namespace sim
