/*
 * Opens a variant package through MSXML and answers XPath queries on its documents. loadPackage
 * makes the path absolute, loads the packing list, takes the configuration's file name from it and
 * loads that second document from the same folder; configurationFiles and settingsItems then walk
 * the loaded configuration. Errors go through fail, but list entries without a Name are skipped.
 * COM must already be initialised on the calling thread, because the parser is created with
 * CoCreateInstance.
 */
#include "root/Package.h"

#include "common/OperationGate.h"
#include "common/Text.h"
#include "productapi/Bstr.h"

namespace sim {

namespace {

// MinGW's import libraries lack these identifiers.
const CLSID kDomDocument60 = {
    0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
const CLSID kDomDocument40 = {
    0x88d969c0, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
const IID kXmlDomDocument2 = {
    0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

quarn::ComPtr<IXMLDOMDocument2> newDocument() {
    quarn::ComPtr<IXMLDOMDocument2> doc;
    HRESULT hr = CoCreateInstance(kDomDocument60, nullptr, CLSCTX_INPROC_SERVER, kXmlDomDocument2,
                                  reinterpret_cast<void**>(doc.put()));
    // Version 4.0 is the fallback, so the error raised below carries the result of the second
    // attempt.
    if (FAILED(hr))
        hr = CoCreateInstance(kDomDocument40, nullptr, CLSCTX_INPROC_SERVER, kXmlDomDocument2,
                              reinterpret_cast<void**>(doc.put()));
    if (FAILED(hr))
        fail("The XML parser is not available", hr);
    // With async off, load returns only after parsing, so its result can be tested at once.
    doc->put_async(VARIANT_FALSE);
    VARIANT language;
    VariantInit(&language);
    language.vt = VT_BSTR;
    // The VARIANT owns this string, and VariantClear frees it after the call.
    language.bstrVal = SysAllocString(L"XPath");
    doc->setProperty(quarn::Bstr(L"SelectionLanguage").get(), language);
    VariantClear(&language);
    return doc;
}

quarn::ComPtr<IXMLDOMDocument2> loadDocument(const std::wstring& path) {
    quarn::ComPtr<IXMLDOMDocument2> doc = newDocument();
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(path.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    HRESULT hr = doc->load(source, &loaded);
    VariantClear(&source);
    // MSXML can report a missing or malformed file as S_FALSE with the flag false, which FAILED
    // does not catch. E_FAIL then replaces the success code.
    if (FAILED(hr) || !loaded)
        fail("Cannot load the XML document " + utf8(path), FAILED(hr) ? hr : E_FAIL);
    return doc;
}

std::wstring fullPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 2];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buffer, nullptr);
    // The call returns 0 on failure and the needed size when the buffer is too small. Otherwise n
    // is the length without the terminator.
    if (n == 0 || n >= MAX_PATH * 2)
        fail("Invalid variant package path: " + utf8(path), E_INVALIDARG);
    std::wstring full(buffer, n);
    // loadPackage cuts the folder at the last backslash, so no forward slash may remain.
    for (wchar_t& c : full)
        if (c == L'/')
            c = L'\\';
    return full;
}

} // namespace

Package loadPackage(const std::wstring& vplPath) {
    if (vplPath.empty())
        fail("No variant package path given", E_INVALIDARG);
    Package p;
    p.vplPath = fullPath(vplPath);
    if (GetFileAttributesW(p.vplPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        fail("Variant package not found: " + utf8(p.vplPath),
             HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // The + 1 keeps the backslash, so names can be appended directly: C:\pkg\a.vpl gives C:\pkg\.
    p.folder = p.vplPath.substr(0, p.vplPath.find_last_of(L'\\') + 1);
    p.packingList = loadDocument(p.vplPath);
    std::wstring configName =
        selectText(p.packingList.get(), L"/VariantPackingList/ConfigurationFile");
    p.configuration = loadDocument(p.folder + configName);
    return p;
}

std::wstring nodeText(IXMLDOMNode* node) {
    quarn::Bstr text;
    HRESULT hr = node->get_text(text.put());
    if (FAILED(hr))
        fail("Cannot read the text of an XML node", hr);
    return std::wstring(text.view());
}

std::wstring selectText(IXMLDOMNode* node, const std::wstring& xpath) {
    quarn::ComPtr<IXMLDOMNode> selected;
    HRESULT hr = node->selectSingleNode(quarn::Bstr(xpath).get(), selected.put());
    if (FAILED(hr))
        fail("Invalid XPath expression: " + utf8(xpath), hr);
    // No match is a success code with a null node, so it needs its own test.
    if (!selected)
        fail("No XML node matches " + utf8(xpath));
    return nodeText(selected.get());
}

quarn::ComPtr<IXMLDOMNodeList> selectNodes(IXMLDOMNode* node, const std::wstring& xpath) {
    quarn::ComPtr<IXMLDOMNodeList> list;
    HRESULT hr = node->selectNodes(quarn::Bstr(xpath).get(), list.put());
    // An expression that matches nothing gives an empty list, not an error.
    if (FAILED(hr) || !list)
        fail("Invalid XPath expression: " + utf8(xpath), FAILED(hr) ? hr : E_FAIL);
    return list;
}

std::vector<PackageFile> configurationFiles(const Package& package) {
    std::vector<PackageFile> files;
    auto list =
        selectNodes(package.configuration.get(), L"/VariantConfiguration/Variant/FileList/File");
    // Stays 0 if get_length fails, and the result is then empty.
    long count = 0;
    list->get_length(&count);
    for (long i = 0; i < count; ++i) {
        quarn::ComPtr<IXMLDOMNode> node;
        if (FAILED(list->get_item(i, node.put())) || !node)
            continue;
        quarn::ComPtr<IXMLDOMNode> name, subType;
        // Both queries are relative to the File element. A missing FileSubType gives an empty
        // subType, while a missing Name drops the entry.
        node->selectSingleNode(quarn::Bstr(L"Name").get(), name.put());
        node->selectSingleNode(quarn::Bstr(L"FileSubType").get(), subType.put());
        if (!name)
            continue;
        files.push_back(
            {package.folder + nodeText(name.get()), subType ? nodeText(subType.get()) : L""});
    }
    return files;
}

std::vector<DataItemSpec> settingsItems(const Package& package) {
    std::vector<DataItemSpec> items;
    auto list = selectNodes(package.configuration.get(),
                            L"/VariantConfiguration/Variant/Settings/DataItem");
    long count = 0;
    list->get_length(&count);
    for (long i = 0; i < count; ++i) {
        quarn::ComPtr<IXMLDOMNode> node;
        if (FAILED(list->get_item(i, node.put())) || !node)
            continue;
        quarn::ComPtr<IXMLDOMNode> name, version;
        node->selectSingleNode(quarn::Bstr(L"Name").get(), name.put());
        node->selectSingleNode(quarn::Bstr(L"Version").get(), version.put());
        // Version is optional and becomes an empty text; an item without a Name is left out.
        if (name)
            items.push_back(
                {utf8(nodeText(name.get())), version ? utf8(nodeText(version.get())) : ""});
    }
    return items;
}

} // namespace sim
