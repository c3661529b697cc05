#include "simlock/XmlStreamEdit.h"

#include "productapi/ComError.h"
#include "productapi/TextConversion.h"

#include <msxml2.h>

// MinGW declares this identifier but its import libraries lack it.
extern "C" const IID IID_IXMLDOMDocument2 = {
    0x2933BF95, 0x7B36, 0x11d2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

namespace quarn {

namespace {

// The MSXML 4.0 DOM document class.
constexpr CLSID kDomDocument40 = {
    0x88D969C0, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};

void check(HRESULT hr, IUnknown* object, REFIID iid) {
    if (FAILED(hr))
        raiseComError(hr, object, iid);
}

void rewind(IStream* stream) {
    LARGE_INTEGER start{};
    HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        throw ComError(hr);
}

VARIANT streamArgument(IStream* stream) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = stream; // borrowed for the call; not released through the VARIANT
    return v;
}

ComPtr<IXMLDOMDocument2> createDocument() {
    ComPtr<IXMLDOMDocument2> document;
    // A document that cannot be created stays empty; the first call through
    // it then fails with E_POINTER.
    CoCreateInstance(kDomDocument40, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                     reinterpret_cast<void**>(document.put()));
    return document;
}

ComPtr<IStream> openStreamForEdit(const ComPtr<IStorage>& storage, const std::string& name) {
    if (!storage)
        throw ComError(E_POINTER);
    const std::wstring wideName = toWide(name);
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(wideName.c_str(), nullptr,
                                     STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, stream.put());
    if (FAILED(hr))
        throw ComError(hr);
    return stream;
}

} // namespace

void setXmlNodeTextInStream(const ComPtr<IStream>& stream, const std::string& xpath,
                            const std::string& text) {
    if (!stream)
        throw ComError(E_POINTER);
    ComPtr<IXMLDOMDocument2> document = createDocument();
    if (!document)
        throw ComError(E_POINTER);

    rewind(stream.get());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    HRESULT hr = document->load(streamArgument(stream.get()), &loaded);
    check(hr, document.get(), IID_IXMLDOMDocument2);
    if (loaded != VARIANT_TRUE)
        throw ComError(E_FAIL); // not a document: the load reports no failing code

    ComPtr<IXMLDOMElement> root;
    check(document->get_documentElement(root.put()), document.get(), IID_IXMLDOMDocument2);
    if (!root)
        throw ComError(E_POINTER);
    const Bstr query = toBstr(xpath);
    ComPtr<IXMLDOMNode> node;
    check(root->selectSingleNode(query.get(), node.put()), root.get(), IID_IXMLDOMNode);
    if (!node)
        throw ComError(E_POINTER);
    // A text that was not set would be saved unchanged and pass as done.
    const Bstr newText = toBstr(text);
    check(node->put_text(newText.get()), node.get(), IID_IXMLDOMNode);

    rewind(stream.get());
    check(document->save(streamArgument(stream.get())), document.get(), IID_IXMLDOMDocument2);

    ULARGE_INTEGER written{};
    hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &written);
    if (FAILED(hr))
        throw ComError(hr);
    if (written.QuadPart == 0)
        throw ComError(STG_E_WRITEFAULT);
    hr = stream->SetSize(written);
    if (FAILED(hr))
        throw ComError(hr);
}

void setXmlNodeTextInStorage(const ComPtr<IStorage>& storage, const std::string& streamName,
                             const std::string& xpath, const std::string& text) {
    setXmlNodeTextInStream(openStreamForEdit(storage, streamName), xpath, text);
    HRESULT hr = storage->Commit(STGC_DEFAULT);
    if (FAILED(hr))
        throw ComError(hr);
}

} // namespace quarn
