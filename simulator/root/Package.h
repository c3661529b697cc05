#pragma once

#include "productapi/ComPtr.h"

#include <windows.h>

#include <msxml2.h>

#include <string>
#include <vector>

namespace sim {

// A loaded variant package: its folder and its two XML documents (MSXML DOM
// documents with XPath selection). The .vpl file is the packing list; its
// element /VariantPackingList/ConfigurationFile names the configuration
// document, a file in the same folder.
struct Package {
    std::wstring vplPath;
    // Full path ending in "\".
    std::wstring folder;
    quarn::ComPtr<IXMLDOMDocument2> packingList;
    quarn::ComPtr<IXMLDOMDocument2> configuration;
};

// Raises SimError when a document cannot be loaded.
Package loadPackage(const std::wstring& vplPath);

// XPath queries on a node. selectText raises SimError when nothing is selected.
std::wstring selectText(IXMLDOMNode* node, const std::wstring& xpath);
quarn::ComPtr<IXMLDOMNodeList> selectNodes(IXMLDOMNode* node, const std::wstring& xpath);
std::wstring nodeText(IXMLDOMNode* node);

// A file's full path from the package: the folder followed by the name.
struct PackageFile {
    std::wstring path;
    std::wstring subType;
};
// The files of the configuration's FileList.
std::vector<PackageFile> configurationFiles(const Package& package);
// Settings data items of the configuration: /VariantConfiguration/Variant/Settings/DataItem.
struct DataItemSpec {
    std::string name;
    std::string version;
};
std::vector<DataItemSpec> settingsItems(const Package& package);

} // namespace sim
