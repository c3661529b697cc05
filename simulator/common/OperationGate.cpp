#include "common/OperationGate.h"

#include "common/Text.h"

#include <oleauto.h>

namespace sim {

namespace {

void appendToFile(const std::wstring& path, const std::string& line) {
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

OperationGate::OperationGate(Profile profile, long firstNumber)
    : profile_(std::move(profile)), next_(firstNumber),
      journalPath_(environment(L"PRODUCTAPI_SIM_JOURNAL")) {}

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

std::optional<Failure> OperationGate::enter(const std::string& name, long& number, long& call) {
    std::lock_guard lock(mutex_);
    number = next_++;
    call = ++callsByName_[name];
    if (!profile_.error().empty())
        return Failure{E_FAIL, "Simulator profile: " + profile_.error()};
    for (const OperationRule& rule : profile_.operationRules())
        if (rule.operation == name && (rule.call == 0 || rule.call == call))
            return rule.failure;
    if (auto it = profile_.nthRules().find(number); it != profile_.nthRules().end())
        return it->second;
    if (const auto& from = profile_.fromRule(); from && number >= from->first)
        return from->second;
    return std::nullopt;
}

void OperationGate::holdIfAsked(long number, const std::string& name, long call) const {
    const std::string* heldBy = nullptr;
    if (const auto hold = profile_.holds().find(number); hold != profile_.holds().end())
        heldBy = &hold->second;
    else if (const auto named = profile_.namedHolds().find({name, call});
             named != profile_.namedHolds().end())
        heldBy = &named->second;
    if (!heldBy)
        return;
    // The file tells the test which call is held; the test removes it to let
    // the call go on. A test that never does is not waited for forever.
    const std::wstring path = wide(*heldBy);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = name + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    constexpr ULONGLONG kLongestHoldMs = 120000;
    const ULONGLONG until = GetTickCount64() + kLongestHoldMs;
    while (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && GetTickCount64() < until)
        Sleep(5);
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
