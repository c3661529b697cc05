#include "Replay.h"

#include "productapi/ByteArray.h"
#include "productapi/ComCall.h"

#include <array>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace bench {

using quarn::call;
using quarn::ComPtr;
using quarn::get;
using Arguments = std::vector<std::string>;

namespace {

// The journal is UTF-8; the Product API takes UTF-16.
std::wstring text(const std::string& utf8) {
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

LONG number(const std::string& value) {
    return std::stol(value);
}

VARIANT_BOOL flag(const std::string& value) {
    return value == "true" ? VARIANT_TRUE : VARIANT_FALSE;
}

// "<N characters>": the journal hides the PIN and shows only its length.
std::wstring pinOfLength(const std::string& shown) {
    return std::wstring(static_cast<size_t>(std::stoul(shown.substr(1))), L'0');
}

// The fixed parameters of the QM7 SIM lock write: 112 signed bytes, the first
// eight 1,0,0,0,2,0,0,0.
quarn::Variant simLockParameters() {
    std::array<std::int8_t, 112> parameters{1, 0, 0, 0, 2, 0, 0, 0};
    return quarn::makeSignedByteArray(parameters);
}

// A progress sink that takes every event and does nothing with it.
class NullSink final : public IDispatch {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, DIID_IFlasherEvents) || IsEqualIID(iid, DIID_ISprGeneratorEvents)) {
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return S_OK;
    }
};

NullSink nullSink;

using Operation = void (*)(Replay&, const Arguments&);

// Every operation of the journal, with the interfaces under which its result
// is kept. Getters of an interface are named as the journal names them,
// without "get_".
const std::unordered_map<std::string, Operation>& operations() {
    using R = Replay;
    using A = Arguments;
    static const std::unordered_map<std::string, Operation> table{
        // Loader and root object.
        {"IProductApiLoader.Load",
         [](R& r, const A&) {
             r.keep<IProduct, IReleaseInfo>(
                 get(r.use<IProductApiLoader>(), &IProductApiLoader::Load));
         }},
        {"IProductApiLoader.LoadFrom",
         [](R& r, const A& a) {
             r.keep<IProduct, IReleaseInfo>(
                 get(r.use<IProductApiLoader>(), &IProductApiLoader::LoadFrom, text(a.at(0))));
         }},
        {"IProductApiLoader.Unload",
         [](R& r, const A&) {
             r.releaseAll();
             call(r.use<IProductApiLoader>(), &IProductApiLoader::Unload);
         }},
        {"IReleaseInfo.ReleaseName",
         [](R& r, const A&) { get(r.use<IReleaseInfo>(), &IReleaseInfo::get_ReleaseName); }},
        {"IReleaseInfo.ReleaseVersion",
         [](R& r, const A&) { get(r.use<IReleaseInfo>(), &IReleaseInfo::get_ReleaseVersion); }},
        {"IProduct.ConnectionServices",
         [](R& r, const A&) { r.keep(get(r.use<IProduct>(), &IProduct::get_ConnectionServices)); }},
        {"IProduct.DataServices",
         [](R& r, const A&) {
             r.keep<IProductData>(get(r.use<IProduct>(), &IProduct::get_DataServices));
         }},
        {"IProduct.FlashServices",
         [](R& r, const A&) { r.keep(get(r.use<IProduct>(), &IProduct::get_FlashServices)); }},
        {"IProduct.ControlServices",
         [](R& r, const A&) { r.keep(get(r.use<IProduct>(), &IProduct::get_ControlServices)); }},
        {"IProduct.StateServices",
         [](R& r, const A&) { r.keep(get(r.use<IProduct>(), &IProduct::get_StateServices)); }},
        {"IProduct.SecurityServices",
         [](R& r, const A&) {
             r.keep<ISecurityServices, IProductSecurity>(
                 get(r.use<IProduct>(), &IProduct::get_SecurityServices));
         }},
        {"IProduct.PowerServices",
         [](R& r, const A&) { r.keep(get(r.use<IProduct>(), &IProduct::get_PowerServices)); }},
        {"IProduct.VerificationServices",
         [](R& r, const A&) {
             r.keep<IVerificationServices>(
                 get(r.use<IProduct>(), &IProduct::get_VerificationServices));
         }},

        // Variant package and storage.
        {"IProductData.VariantPackage",
         [](R& r, const A&) {
             auto package = get(r.use<IProductData>(), &IProductData::get_VariantPackage);
             r.keep<IVariantPackage, IVariantPackageLoader>(ComPtr<IUnknown>::share(package.get()));
         }},
        {"IProductData.StorageAccess",
         [](R& r, const A&) {
             r.keep(get(r.use<IProductData>(), &IProductData::get_StorageAccess));
         }},
        {"IVariantPackageLoader.Configure",
         [](R& r, const A& a) {
             call(r.use<IVariantPackageLoader>(), &IVariantPackageLoader::Configure,
                  number(a.at(0)));
         }},
        {"IVariantPackageLoader.Load",
         [](R& r, const A& a) {
             call(r.use<IVariantPackageLoader>(), &IVariantPackageLoader::Load, text(a.at(0)));
         }},
        {"IVariantPackage.Contents",
         [](R& r, const A&) {
             r.keep(get(r.use<IVariantPackage>(), &IVariantPackage::get_Contents));
         }},
        {"IPackageContents.Folder",
         [](R& r, const A&) { get(r.use<IPackageContents>(), &IPackageContents::get_Folder); }},
        {"IPackageContents.Documents",
         [](R& r, const A&) {
             r.keep(get(r.use<IPackageContents>(), &IPackageContents::get_Documents));
         }},
        {"IPackageDocuments.PackingList",
         [](R& r, const A&) {
             r.keep(get(r.use<IPackageDocuments>(), &IPackageDocuments::get_PackingList));
         }},
        {"IPackageDocuments.Configuration",
         [](R& r, const A&) {
             r.keep(get(r.use<IPackageDocuments>(), &IPackageDocuments::get_Configuration));
         }},
        {"IXmlNode.GetText",
         [](R& r, const A& a) { get(r.use<IXmlNode>(), &IXmlNode::GetText, text(a.at(0))); }},
        {"IXmlNode.GetBool",
         [](R& r, const A& a) { get(r.use<IXmlNode>(), &IXmlNode::GetBool, text(a.at(0))); }},
        {"IXmlNode.SelectNodes",
         [](R& r, const A& a) {
             r.keep(get(r.use<IXmlNode>(), &IXmlNode::SelectNodes, text(a.at(0))));
         }},
        {"IXmlNodeList.Count",
         [](R& r, const A&) { get(r.use<IXmlNodeList>(), &IXmlNodeList::get_Count); }},
        {"IXmlNodeList.Item",
         [](R& r, const A& a) {
             r.keep(get(r.use<IXmlNodeList>(), &IXmlNodeList::Item, number(a.at(0))));
         }},
        {"IStorageAccess.OpenStorage",
         [](R& r, const A& a) {
             get(r.use<IStorageAccess>(), &IStorageAccess::OpenStorage, text(a.at(0)),
                 number(a.at(1)));
         }},

        // Flashing and settings.
        {"IFlashServices.Flasher",
         [](R& r, const A&) {
             auto flasher = get(r.use<IFlashServices>(), &IFlashServices::get_Flasher);
             r.keep(flasher);
             r.listenTo(flasher.get(), DIID_IFlasherEvents);
         }},
        {"IFlasher.SetOption",
         [](R& r, const A& a) {
             call(r.use<IFlasher>(), &IFlasher::SetOption, number(a.at(0)), number(a.at(1)));
         }},
        {"IFlasher.Files",
         [](R& r, const A&) {
             r.keep<IFlashFileList, IFlashFiles>(get(r.use<IFlasher>(), &IFlasher::get_Files));
         }},
        {"IFlasher.SetSmartCardPin",
         [](R& r, const A& a) {
             call(r.use<IFlasher>(), &IFlasher::SetSmartCardPin, pinOfLength(a.at(0)));
         }},
        {"IFlasher.Flash",
         [](R& r, const A&) { call(r.use<IFlasher>(), &IFlasher::Flash, r.use<IFlashFiles>()); }},
        {"IFlasher.Finish", [](R& r, const A&) { call(r.use<IFlasher>(), &IFlasher::Finish); }},
        {"IFlasher.Settings",
         [](R& r, const A&) { r.keep(get(r.use<IFlasher>(), &IFlasher::get_Settings)); }},
        {"IFlasher.WriteSettings",
         [](R& r, const A&) {
             call(r.use<IFlasher>(), &IFlasher::WriteSettings, r.use<IDataItems>());
         }},
        {"IFlashFiles.Count",
         [](R& r, const A&) { get(r.use<IFlashFiles>(), &IFlashFiles::get_Count); }},
        {"IFlashFileList.Clear",
         [](R& r, const A&) { call(r.use<IFlashFileList>(), &IFlashFileList::Clear); }},
        {"IFlashFileList.AddFile",
         [](R& r, const A& a) {
             call(r.use<IFlashFileList>(), &IFlashFileList::AddFile, text(a.at(0)), flag(a.at(1)),
                  text(a.at(2)), number(a.at(3)), number(a.at(4)));
         }},

        // Data items.
        {"IDataItems.Count",
         [](R& r, const A&) { get(r.use<IDataItems>(), &IDataItems::get_Count); }},
        {"IDataItems.Item",
         [](R& r, const A& a) {
             r.keep(get(r.use<IDataItems>(), &IDataItems::Item, number(a.at(0))));
         }},
        {"IDataItem.Name", [](R& r, const A&) { get(r.use<IDataItem>(), &IDataItem::get_Name); }},
        {"IDataItem.Version",
         [](R& r, const A&) { get(r.use<IDataItem>(), &IDataItem::get_Version); }},
        {"IDataItem.Status",
         [](R& r, const A&) { r.keep(get(r.use<IDataItem>(), &IDataItem::get_Status)); }},
        {"IDataItemStatus.Result",
         [](R& r, const A&) { get(r.use<IDataItemStatus>(), &IDataItemStatus::get_Result); }},
        {"IDataItemStatus.ErrorCode",
         [](R& r, const A&) { get(r.use<IDataItemStatus>(), &IDataItemStatus::get_ErrorCode); }},
        {"IDataItemStatus.Message",
         [](R& r, const A&) { get(r.use<IDataItemStatus>(), &IDataItemStatus::get_Message); }},

        // Connection, sharing and raw messages.
        {"IConnectionServices.Connection",
         [](R& r, const A&) {
             r.keep(get(r.use<IConnectionServices>(), &IConnectionServices::get_Connection));
         }},
        {"IConnectionServices.Messaging",
         [](R& r, const A&) {
             r.keep(get(r.use<IConnectionServices>(), &IConnectionServices::get_Messaging));
         }},
        {"IConnection.Open",
         [](R& r, const A& a) { call(r.use<IConnection>(), &IConnection::Open, text(a.at(0))); }},
        {"IConnection.IsOpen",
         [](R& r, const A&) { get(r.use<IConnection>(), &IConnection::IsOpen); }},
        {"IConnection.Close",
         [](R& r, const A&) { call(r.use<IConnection>(), &IConnection::Close); }},
        {"IConnection.Sharing",
         [](R& r, const A&) { r.keep(get(r.use<IConnection>(), &IConnection::get_Sharing)); }},
        {"IConnectionSharing.Start",
         [](R& r, const A& a) {
             call(r.use<IConnectionSharing>(), &IConnectionSharing::Start, number(a.at(0)),
                  number(a.at(1)), number(a.at(2)));
         }},
        {"IConnectionSharing.Stop",
         [](R& r, const A&) { call(r.use<IConnectionSharing>(), &IConnectionSharing::Stop); }},
        {"IMessaging.Channel",
         [](R& r, const A&) { r.keep(get(r.use<IMessaging>(), &IMessaging::get_Channel)); }},
        {"IMessageChannel.Request",
         [](R& r, const A&) { r.keep(get(r.use<IMessageChannel>(), &IMessageChannel::Request)); }},
        {"IMessageChannel.Send",
         [](R& r, const A&) {
             call(r.use<IMessageChannel>(), &IMessageChannel::Send, r.use<IMessage>());
         }},
        {"IMessageChannel.Response",
         [](R& r, const A&) { r.keep(get(r.use<IMessageChannel>(), &IMessageChannel::Response)); }},
        {"IMessage.SetByte",
         [](R& r, const A& a) {
             call(r.use<IMessage>(), &IMessage::SetByte, number(a.at(0)),
                  static_cast<BYTE>(number(a.at(1))));
         }},
        {"IMessage.GetByte",
         [](R& r, const A& a) { get(r.use<IMessage>(), &IMessage::GetByte, number(a.at(0))); }},
        {"IMessage.Length", [](R& r, const A&) { get(r.use<IMessage>(), &IMessage::get_Length); }},

        // Modes, commands and certificates.
        {"IControlServices.ModeControl",
         [](R& r, const A&) {
             r.keep(get(r.use<IControlServices>(), &IControlServices::get_ModeControl));
         }},
        {"IControlServices.Commands",
         [](R& r, const A&) {
             r.keep(get(r.use<IControlServices>(), &IControlServices::get_Commands));
         }},
        {"IControlServices.Certificates",
         [](R& r, const A&) {
             r.keep(get(r.use<IControlServices>(), &IControlServices::get_Certificates));
         }},
        {"IModeControl.SetAdlLoaderPath",
         [](R& r, const A& a) {
             call(r.use<IModeControl>(), &IModeControl::SetAdlLoaderPath, text(a.at(0)));
         }},
        {"IModeControl.EnterFlashMode",
         [](R& r, const A& a) {
             call(r.use<IModeControl>(), &IModeControl::EnterFlashMode, text(a.at(0)));
         }},
        {"IModeControl.Restart",
         [](R& r, const A&) { call(r.use<IModeControl>(), &IModeControl::Restart); }},
        {"ICommands.Execute",
         [](R& r, const A& a) { call(r.use<ICommands>(), &ICommands::Execute, text(a.at(0))); }},
        {"ICertificates.Write",
         [](R& r, const A& a) {
             quarn::Variant data = quarn::makeByteArray(r.certificate());
             call(r.use<ICertificates>(), &ICertificates::Write, text(a.at(0)), data.get(),
                  number(a.at(2)));
         }},
        {"ICertificates.Erase",
         [](R& r, const A& a) {
             call(r.use<ICertificates>(), &ICertificates::Erase, text(a.at(0)), number(a.at(1)));
         }},

        // Product state and identity.
        {"IStateServices.Mode",
         [](R& r, const A&) { r.keep(get(r.use<IStateServices>(), &IStateServices::get_Mode)); }},
        {"IStateServices.Information",
         [](R& r, const A&) {
             r.keep(get(r.use<IStateServices>(), &IStateServices::get_Information));
         }},
        {"IStateServices.IdentityServices",
         [](R& r, const A&) {
             r.keep(get(r.use<IStateServices>(), &IStateServices::get_IdentityServices));
         }},
        {"IProductMode.CurrentMode",
         [](R& r, const A&) { get(r.use<IProductMode>(), &IProductMode::get_CurrentMode); }},
        {"IProductMode.QueryMode",
         [](R& r, const A&) { get(r.use<IProductMode>(), &IProductMode::QueryMode); }},
        {"IProductMode.SetMode",
         [](R& r, const A& a) {
             call(r.use<IProductMode>(), &IProductMode::SetMode, number(a.at(0)));
         }},
        {"IProductMode.WaitForOnline",
         [](R& r, const A& a) {
             get(r.use<IProductMode>(), &IProductMode::WaitForOnline, number(a.at(0)));
         }},
        {"IProductInformation.GetInfo",
         [](R& r, const A& a) {
             get(r.use<IProductInformation>(), &IProductInformation::GetInfo, number(a.at(0)));
         }},
        {"IIdentityServices.Identity",
         [](R& r, const A&) {
             r.keep<IProductLabel, IProductIdentity>(
                 get(r.use<IIdentityServices>(), &IIdentityServices::get_Identity));
         }},
        {"IProductLabel.ProductType",
         [](R& r, const A&) { get(r.use<IProductLabel>(), &IProductLabel::get_ProductType); }},
        {"IProductLabel.ProductId",
         [](R& r, const A&) { get(r.use<IProductLabel>(), &IProductLabel::get_ProductId); }},
        {"IProductIdentity.FirstSchemeSupported",
         [](R& r, const A&) {
             get(r.use<IProductIdentity>(), &IProductIdentity::get_FirstSchemeSupported);
         }},
        {"IProductIdentity.SecondSchemeSupported",
         [](R& r, const A&) {
             get(r.use<IProductIdentity>(), &IProductIdentity::get_SecondSchemeSupported);
         }},

        // Security, power and SPR generation.
        {"ISecurityServices.Security",
         [](R& r, const A&) {
             r.keep(get(r.use<ISecurityServices>(), &ISecurityServices::get_Security));
         }},
        {"ISecurity.RdCertificationStatus",
         [](R& r, const A&) { get(r.use<ISecurity>(), &ISecurity::get_RdCertificationStatus); }},
        {"ISecurity.WriteSimLock",
         [](R& r, const A& a) {
             quarn::Variant parameters = simLockParameters();
             call(r.use<ISecurity>(), &ISecurity::WriteSimLock, text(a.at(0)), parameters.get());
         }},
        {"IPowerServices.PowerControl",
         [](R& r, const A&) {
             r.keep(get(r.use<IPowerServices>(), &IPowerServices::get_PowerControl));
         }},
        {"IPowerControl.SetPower",
         [](R& r, const A& a) {
             call(r.use<IPowerControl>(), &IPowerControl::SetPower, number(a.at(0)));
         }},
        {"IVerificationServices.Generator",
         [](R& r, const A&) {
             ComPtr<IUnknown> generator =
                 get(r.use<IVerificationServices>(), &IVerificationServices::get_Generator);
             r.keep<ISprGenerator>(generator);
             r.listenTo(generator.get(), DIID_ISprGeneratorEvents);
         }},
        {"ISprGenerator.CreateDataItems",
         [](R& r, const A& a) {
             r.keep(get(r.use<ISprGenerator>(), &ISprGenerator::CreateDataItems, number(a.at(0)),
                        number(a.at(1)), text(a.at(2))));
         }},
        {"ISprGenerator.Generate",
         [](R& r, const A& a) {
             call(r.use<ISprGenerator>(), &ISprGenerator::Generate, text(a.at(0)),
                  r.use<IDataItems>(), number(a.at(2)));
         }},
    };
    return table;
}

} // namespace

Replay::Replay(ComPtr<IProductApiLoader> loader, std::vector<std::uint8_t> certificate)
    : loader_(std::move(loader)), certificate_(std::move(certificate)),
      flasherEvents_(&nullSink, DIID_IFlasherEvents, flasherCookie_),
      sprEvents_(&nullSink, DIID_ISprGeneratorEvents, sprCookie_) {}

Replay::~Replay() {
    releaseAll();
}

void Replay::perform(const JournalLine& line) {
    auto found = operations().find(line.operation);
    if (found == operations().end())
        throw std::invalid_argument("unknown operation: " + line.operation);
    try {
        found->second(*this, line.arguments);
    } catch (const quarn::ComError&) {
        // The journal line of a failed call says so; nothing is checked here.
    }
}

void Replay::listenTo(IUnknown* source, REFIID events) {
    (IsEqualIID(events, DIID_IFlasherEvents) ? flasherEvents_ : sprEvents_).connect(source);
}

void Replay::releaseAll() {
    flasherEvents_.disconnect();
    sprEvents_.disconnect();
    objects_.clear();
}

} // namespace bench
