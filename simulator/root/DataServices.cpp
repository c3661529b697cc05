// The variant package and its documents, and the structured storage access.

#include "root/Objects.h"
#include "root/SimObject.h"

#include <objbase.h>

namespace sim {

namespace {

class XmlNodeList;

// A node of a package document (a whole document or a selected element).
class XmlNode : public SimObject<IXmlNode> {
  public:
    XmlNode(SessionPtr session, quarn::ComPtr<IXMLDOMNode> node)
        : SimObject(std::move(session)), node_(std::move(node)) {}

    // Evaluates the expression with this node as its context, so the same call works on a whole
    // document and on an element taken from a node list.
    STDMETHODIMP GetText(BSTR xpath, BSTR* text) override {
        return opOut<IXmlNode>("IXmlNode.GetText", args(xpath), text, [&] {
            *text = textResult("IXmlNode.GetText", utf8(selectText(node_.get(), path(xpath))));
        });
    }
    STDMETHODIMP GetBool(BSTR xpath, VARIANT_BOOL* value) override {
        return opOut<IXmlNode>("IXmlNode.GetBool", args(xpath), value, [&] {
            // Only the exact texts "true" and "1" count as true. Other spellings such as "TRUE" or
            // "yes" give false without an error.
            std::wstring text = selectText(node_.get(), path(xpath));
            *value = (text == L"true" || text == L"1") ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    STDMETHODIMP SelectNodes(BSTR xpath, IXmlNodeList** nodes) override;

  private:
    // Must run before the text is used: a null BSTR is a legal empty string in COM, but building a
    // std::wstring from a null pointer is not allowed.
    static std::wstring path(BSTR xpath) {
        if (!xpath || !*xpath)
            fail("Empty XPath expression", E_INVALIDARG);
        return xpath;
    }

    quarn::ComPtr<IXMLDOMNode> node_;
};

// Wraps an MSXML node list. Indexes are passed on unchanged and so start at 0, unlike the data
// item lists, which start at 1.
class XmlNodeList : public SimObject<IXmlNodeList> {
  public:
    XmlNodeList(SessionPtr session, quarn::ComPtr<IXMLDOMNodeList> list)
        : SimObject(std::move(session)), list_(std::move(list)) {}

    STDMETHODIMP get_Count(LONG* count) override {
        return opOut<IXmlNodeList>("IXmlNodeList.Count", "", count,
                                   [&] { list_->get_length(count); });
    }
    STDMETHODIMP Item(LONG index, IXmlNode** node) override {
        return opOut<IXmlNodeList>("IXmlNodeList.Item", args(index), node, [&] {
            quarn::ComPtr<IXMLDOMNode> item;
            // Both tests are needed: for an index past the end MSXML returns S_FALSE, which is not
            // a failure code, and leaves the node null.
            if (FAILED(list_->get_item(index, item.put())) || !item)
                fail("No XML node at index " + std::to_string(index), E_INVALIDARG);
            *node = new XmlNode(sessionPtr(), item);
        });
    }

  private:
    quarn::ComPtr<IXMLDOMNodeList> list_;
};

// Defined outside the class because it creates an XmlNodeList, which is complete only from here
// on.
STDMETHODIMP XmlNode::SelectNodes(BSTR xpath, IXmlNodeList** nodes) {
    return opOut<IXmlNode>("IXmlNode.SelectNodes", args(xpath), nodes, [&] {
        auto list = selectNodes(node_.get(), path(xpath));
        // Starts at 0 so that a failed length query is treated like an empty result.
        long count = 0;
        list->get_length(&count);
        // An expression without matches is an error by default. With "empty_node_lists" set in the
        // profile the client gets a list whose Count is 0 instead.
        if (count == 0 && !session().profile().flag("empty_node_lists", false))
            fail("No XML node matches " + utf8(xpath));
        *nodes = new XmlNodeList(sessionPtr(), list);
    });
}

// The returned node carries its own reference to the document, so it stays usable after the
// session has replaced the package it came from.
quarn::ComPtr<IXMLDOMNode> asNode(IXMLDOMDocument2* document) {
    quarn::ComPtr<IXMLDOMNode> node;
    document->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(node.put()));
    return node;
}

// Stores nothing itself. Each read asks the session for its current package, so an object obtained
// before a second Load returns the newer documents afterwards, while nodes already handed out stay
// with the older ones.
class PackageDocuments : public SimObject<IPackageDocuments> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_PackingList(IXmlNode** document) override {
        return opOut<IPackageDocuments>("IPackageDocuments.PackingList", "", document, [&] {
            *document =
                new XmlNode(sessionPtr(), asNode(session().loadedPackage()->packingList.get()));
        });
    }
    STDMETHODIMP get_Configuration(IXmlNode** document) override {
        return opOut<IPackageDocuments>("IPackageDocuments.Configuration", "", document, [&] {
            *document =
                new XmlNode(sessionPtr(), asNode(session().loadedPackage()->configuration.get()));
        });
    }
};

class PackageContents : public SimObject<IPackageContents> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_Folder(BSTR* folder) override {
        return opOut<IPackageContents>("IPackageContents.Folder", "", folder, [&] {
            *folder =
                textResult("IPackageContents.Folder", utf8(session().loadedPackage()->folder));
        });
    }
    STDMETHODIMP get_Documents(IPackageDocuments** documents) override {
        return opOut<IPackageContents>("IPackageContents.Documents", "", documents,
                                       [&] { *documents = new PackageDocuments(sessionPtr()); });
    }
};

// One object with two interfaces: the loader side puts a package into the session and the package
// side reads from there. Because the session holds the package, it can be loaded through one
// VariantPackage object and read through another.
class VariantPackage : public SimObject<IVariantPackage, IVariantPackageLoader> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_Contents(IPackageContents** contents) override {
        return opOut<IVariantPackage>("IVariantPackage.Contents", "", contents,
                                      [&] { *contents = new PackageContents(sessionPtr()); });
    }
    // Only checks that the flags are 0; no setting is kept, so Load does not depend on this call.
    STDMETHODIMP Configure(LONG flags) override {
        return op<IVariantPackageLoader>("IVariantPackageLoader.Configure", args(flags), [&] {
            session().requireConstant("package loader flags", flags, {0});
        });
    }
    STDMETHODIMP Load(BSTR vplPath) override {
        return op<IVariantPackageLoader>("IVariantPackageLoader.Load", args(vplPath), [&] {
            // Loads before taking the lock, so other threads are not held up by the work. If
            // loading raises, the assignment below is not reached and the previous package stays
            // in use. A null path is passed on as an empty one.
            auto package = std::make_shared<Package>(loadPackage(vplPath ? vplPath : L""));
            std::lock_guard lock(session().mutex);
            session().package = package;
        });
    }
};

class StorageAccess : public SimObject<IStorageAccess> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP OpenStorage(BSTR path, LONG mode, IUnknown** storage) override {
        return opOut<IStorageAccess>("IStorageAccess.OpenStorage", args(path, mode), storage, [&] {
            if (!path || !*path)
                fail("No storage file given", E_INVALIDARG);
            // Mode 2 opens for reading and writing, 1 for writing only. Every other value, 0 as
            // well as 7, falls through to reading only and is not rejected.
            DWORD access = mode == 2 ? STGM_READWRITE : mode == 1 ? STGM_WRITE : STGM_READ;
            IStorage* opened = nullptr;
            HRESULT hr =
                StgOpenStorage(path, nullptr, access | STGM_SHARE_EXCLUSIVE, nullptr, 0, &opened);
            // Passes on the code from StgOpenStorage, so the client can tell a missing file from
            // one that is in use. Since the file is opened with exclusive sharing, opening it
            // again before the first storage is released fails here.
            if (FAILED(hr))
                fail("Cannot open the storage file " + utf8(path), hr);
            *storage = opened;
        });
    }
};

// Entry point to the package and the storage access. Each property read makes a new object, which
// costs nothing in consistency because the state they work on lives in the session.
class ProductData : public SimObject<IProductData> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_VariantPackage(IVariantPackage** package) override {
        return opOut<IProductData>("IProductData.VariantPackage", "", package, [&] {
            *package = static_cast<IVariantPackage*>(new VariantPackage(sessionPtr()));
        });
    }
    STDMETHODIMP get_StorageAccess(IStorageAccess** access) override {
        return opOut<IProductData>("IProductData.StorageAccess", "", access,
                                   [&] { *access = new StorageAccess(sessionPtr()); });
    }
};

} // namespace

// Returned as IUnknown, so the caller has to query for IProductData before using it.
IUnknown* newDataServices(SessionPtr session) {
    return static_cast<IProductData*>(new ProductData(std::move(session)));
}

} // namespace sim
