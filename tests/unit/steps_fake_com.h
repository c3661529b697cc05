/*
 * Serves scripted answers through the Product API's COM interfaces, so step code can run without a
 * phone or the real library. A test fills ItemData records and wraps them in FakeItems; from there
 * the code under test gets a FakeItem per query and a FakeStatus from that item. Each object
 * copies its record, so it does not depend on the one that made it. FakeNode stands apart and
 * answers from two maps.
 */
#pragma once

// Small in-memory Product API objects for the step tests: data items with
// their status, and package nodes whose field queries may fail.

#include "ComObject.h"

#include <ProductApi.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarn::test {

// Reference counting and QueryInterface for one interface I.
template <class I>
using FakeObject = ComObject<I>;

// Makes a new BSTR on every call, which the caller has to free, as with a real COM getter. Text
// after an embedded null character is lost.
inline BSTR allocText(const std::wstring& text) {
    return SysAllocString(text.c_str());
}

struct ItemData {
    // The defaults let a test name only what it cares about, such as {L"SwVersionVerifier", L"1"}.
    // Parameters share the members' names, so std::move here takes from the parameter.
    ItemData(std::wstring name = L"", std::wstring version = L"", LONG result = 2,
             LONG errorCode = 0, std::wstring message = L"", HRESULT statusFailure = S_OK)
        : name(std::move(name)), version(std::move(version)), result(result), errorCode(errorCode),
          message(std::move(message)), statusFailure(statusFailure) {}
    std::wstring name;
    std::wstring version;
    LONG result;
    LONG errorCode;
    std::wstring message;
    HRESULT statusFailure; // the status property fails with this
};

class FakeStatus final : public FakeObject<IDataItemStatus> {
  public:
    explicit FakeStatus(const ItemData& data) : data_(data) {}
    HRESULT STDMETHODCALLTYPE get_Result(LONG* v) override {
        *v = data_.result;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(LONG* v) override {
        *v = data_.errorCode;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Message(BSTR* v) override {
        *v = allocText(data_.message);
        return S_OK;
    }

  private:
    ItemData data_;
};

class FakeItem final : public FakeObject<IDataItem> {
  public:
    explicit FakeItem(const ItemData& data) : data_(data) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override {
        *v = allocText(data_.name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Version(BSTR* v) override {
        *v = allocText(data_.version);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(IDataItemStatus** v) override {
        // Only a failing code stops the query, and it leaves the output pointer untouched. The
        // getters of a status that was handed out succeed.
        if (FAILED(data_.statusFailure))
            return data_.statusFailure;
        *v = new FakeStatus(data_);
        return S_OK;
    }

  private:
    ItemData data_;
};

// Items numbered from 1; records every index asked for.
class FakeItems final : public FakeObject<IDataItems> {
  public:
    explicit FakeItems(std::vector<ItemData> items) : items_(std::move(items)) {}
    HRESULT STDMETHODCALLTYPE get_Count(LONG* v) override {
        *v = static_cast<LONG>(items_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(LONG index, IDataItem** v) override {
        // Recorded before the range check, so a refused index shows up in the list as well.
        requested.push_back(index);
        // With two items, 1 and 2 are valid and map to elements 0 and 1, while 0 and 3 are
        // refused.
        if (index < 1 || index > static_cast<LONG>(items_.size()))
            return E_INVALIDARG;
        *v = new FakeItem(items_[static_cast<size_t>(index - 1)]);
        return S_OK;
    }
    // Keeps the order of the calls, including repeats, so a test can see where a search stopped.
    std::vector<LONG> requested;

  private:
    std::vector<ItemData> items_;
};

// A File node: each child query answers from `texts`/`flags` or fails with
// E_FAIL when the child is missing.
class FakeNode final : public FakeObject<IXmlNode> {
  public:
    FakeNode(std::map<std::wstring, std::wstring> texts, std::map<std::wstring, VARIANT_BOOL> flags)
        : texts_(std::move(texts)), flags_(std::move(flags)) {}
    HRESULT STDMETHODCALLTYPE GetText(BSTR xpath, BSTR* text) override {
        // The xpath is compared as a whole string with the keys and not evaluated, so a test must
        // use exactly the spelling that the code asks for.
        auto found = texts_.find(xpath);
        if (found == texts_.end())
            return E_FAIL;
        *text = allocText(found->second);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBool(BSTR xpath, VARIANT_BOOL* value) override {
        // Flags are looked up apart from texts: a child listed only in the text map fails here.
        auto found = flags_.find(xpath);
        if (found == flags_.end())
            return E_FAIL;
        *value = found->second;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SelectNodes(BSTR, IXmlNodeList**) override { return E_NOTIMPL; }

  private:
    std::map<std::wstring, std::wstring> texts_;
    std::map<std::wstring, VARIANT_BOOL> flags_;
};

} // namespace quarn::test
