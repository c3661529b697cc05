// The simulated Product API as quarn meets it: created by ProgID through the
// COM runtime, loaded through the registry, driven through its interfaces.

#include "ProductApi.h"
#include "productapi/ByteArray.h"
#include "productapi/ComCall.h"
#include "productapi/Events.h"

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace quarn;

namespace {

std::wstring windowsPath(const std::string& linuxPath) {
    std::wstring path = L"Z:" + toWide(linuxPath);
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

std::string samplePath(const std::string& name) {
    return toNarrow(windowsPath(std::string(QUARN_SOURCE_DIR) + "/samples/vpl/" + name));
}

// pa_root.dll beside the test program.
std::string rootDllPath() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return toNarrow(folder.substr(0, folder.find_last_of(L'\\') + 1) + L"pa_root.dll");
}

std::string tempFile(const std::string& name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return toNarrow(folder) + "quarn_sim_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

std::string readText(const std::string& path) {
    std::ifstream file(toWide(path).c_str(), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

template <class F>
std::optional<ComError> failureOf(F&& body) {
    try {
        body();
    } catch (const ComError& e) {
        return e;
    }
    return std::nullopt;
}

// Records the events it receives, with the thread they arrive on.
class RecordingSink : public IDispatch {
  public:
    struct Event {
        DISPID dispid;
        std::vector<std::string> args;
        DWORD thread;
    };

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_IFlasherEvents ||
            iid == DIID_ISprGeneratorEvents) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        Event event{dispid, {}, GetCurrentThreadId()};
        // Arguments are stored last first.
        for (UINT i = params->cArgs; i-- > 0;) {
            const VARIANT& v = params->rgvarg[i];
            event.args.push_back(v.vt == VT_BSTR ? toNarrow(std::wstring_view(v.bstrVal))
                                 : v.vt == VT_I4 ? std::to_string(v.lVal)
                                                 : "?");
        }
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        return S_OK;
    }

    std::vector<Event> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    std::mutex mutex_;
    std::vector<Event> events_;
};

class SimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        journalPath_ = tempFile(std::string(testName()) + ".journal");
        profilePath_ = tempFile(std::string(testName()) + ".profile");
        DeleteFileW(toWide(journalPath_).c_str());
        SetEnvironmentVariableW(L"PRODUCTAPI_SIM_JOURNAL", toWide(journalPath_).c_str());
        SetEnvironmentVariableW(L"PRODUCTAPI_SIM_PROFILE", nullptr);
    }
    void TearDown() override {
        product_.reset();
        if (loader_)
            loader_->Unload();
        loader_.reset();
        SetEnvironmentVariableW(L"PRODUCTAPI_SIM_JOURNAL", nullptr);
        SetEnvironmentVariableW(L"PRODUCTAPI_SIM_PROFILE", nullptr);
        DeleteFileW(toWide(journalPath_).c_str());
        DeleteFileW(toWide(profilePath_).c_str());
        CoUninitialize();
    }
    // Ends the loader and the environment of one table case and starts the next.
    void freshSession() {
        TearDown();
        SetUp();
    }
    static const char* testName() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    void useProfile(const std::string& text) {
        std::ofstream(toWide(profilePath_).c_str(), std::ios::binary) << text;
        SetEnvironmentVariableW(L"PRODUCTAPI_SIM_PROFILE", toWide(profilePath_).c_str());
    }

    ComPtr<IProductApiLoader> createLoader() {
        CLSID clsid;
        EXPECT_EQ(S_OK, CLSIDFromProgID(L"Torvane.Trevik.ProductApiLoader", &clsid));
        ComPtr<IProductApiLoader> loader;
        EXPECT_EQ(S_OK,
                  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IProductApiLoader,
                                   reinterpret_cast<void**>(loader.put())));
        return loader;
    }

    // Loader by ProgID, root DLL through the registry.
    ComPtr<IProduct> load() {
        loader_ = createLoader();
        ComPtr<IUnknown> root = get(loader_, &IProductApiLoader::Load);
        product_ = queryInterface<IProduct>(root);
        return product_;
    }

    ComPtr<IConnection> openConnection() {
        auto connection = get(get(product_, &IProduct::get_ConnectionServices),
                              &IConnectionServices::get_Connection);
        call(connection, &IConnection::Open, "BUS_NAME:USB");
        return connection;
    }

    ComPtr<IVariantPackage> loadPackage(const std::string& vpl) {
        auto data = getAs<IProductData>(product_, &IProduct::get_DataServices);
        auto package = get(data, &IProductData::get_VariantPackage);
        call(queryInterface<IVariantPackageLoader>(package), &IVariantPackageLoader::Load,
             samplePath(vpl));
        return package;
    }

    ComPtr<IProductMode> mode() {
        return get(get(product_, &IProduct::get_StateServices), &IStateServices::get_Mode);
    }

    std::vector<std::string> journal() { return lines(readText(journalPath_)); }

    ComPtr<IFlasher> flasher() {
        return get(get(product_, &IProduct::get_FlashServices), &IFlashServices::get_Flasher);
    }
    ComPtr<ISprGenerator> generator() {
        return getAs<ISprGenerator>(
            getAs<IVerificationServices>(product_, &IProduct::get_VerificationServices),
            &IVerificationServices::get_Generator);
    }
    ComPtr<IControlServices> control() { return get(product_, &IProduct::get_ControlServices); }
    ComPtr<IModeControl> modeControl() {
        return get(control(), &IControlServices::get_ModeControl);
    }
    ComPtr<ICertificates> certificates() {
        return get(control(), &IControlServices::get_Certificates);
    }
    void traceOnAndFlashMode(const char* platform = "QM7") {
        call(get(control(), &IControlServices::get_Commands), &ICommands::Execute, "QM7 TRACE_ON");
        call(modeControl(), &IModeControl::EnterFlashMode, platform);
    }
    ComPtr<IXmlNode> configuration() {
        auto contents = get(loadPackage("QM7_Sample.vpl"), &IVariantPackage::get_Contents);
        return get(get(contents, &IPackageContents::get_Documents),
                   &IPackageDocuments::get_Configuration);
    }

    std::string journalPath_;
    std::string profilePath_;
    ComPtr<IProductApiLoader> loader_;
    ComPtr<IProduct> product_;
};

TEST_F(SimulatorTest, PackagesAnswerQueriesAndNameTheirMainImage) {
    struct Case {
        const char* vpl;
        unsigned char firstByte;
        const char* swVersion;
    };
    for (const Case& c :
         {Case{"QM7_Sample.vpl", 0xB2, "V 10.2.031"}, Case{"KALO_Sample.vpl", 0xA2, "V 06.40"}}) {
        SCOPED_TRACE(c.vpl);
        load();
        auto contents = get(loadPackage(c.vpl), &IVariantPackage::get_Contents);
        std::string folder = get(contents, &IPackageContents::get_Folder);
        EXPECT_EQ(samplePath(""), folder);
        auto documents = get(contents, &IPackageContents::get_Documents);
        auto configuration = get(documents, &IPackageDocuments::get_Configuration);
        std::string mainImage =
            get(configuration, &IXmlNode::GetText,
                L"/VariantConfiguration/Variant/FileList/File[FileIndex='1']/Name");
        std::ifstream image(toWide(folder + mainImage).c_str(), std::ios::binary);
        EXPECT_EQ(c.firstByte, static_cast<unsigned char>(image.get()));

        auto refurbish = get(configuration, &IXmlNode::SelectNodes,
                             L"/VariantConfiguration/Variant/FileList/File[UseCases/UseCase="
                             L"'Refurbish' and FileIndex!='1']");
        ASSERT_EQ(3, get(refurbish, &IXmlNodeList::get_Count));
        std::vector<std::string> subTypes;
        for (LONG i = 0; i < 3; ++i)
            subTypes.push_back(
                get(get(refurbish, &IXmlNodeList::Item, i), &IXmlNode::GetText, L"FileSubType"));
        EXPECT_EQ((std::vector<std::string>{"Ppm", "Content", "MemoryCardContent"}), subTypes);
        EXPECT_EQ(VARIANT_TRUE,
                  get(get(refurbish, &IXmlNodeList::Item, 1), &IXmlNode::GetBool, L"Extract"));
        EXPECT_EQ(VARIANT_FALSE,
                  get(get(refurbish, &IXmlNodeList::Item, 0), &IXmlNode::GetBool, L"Extract"));

        auto packingList = get(documents, &IPackageDocuments::get_PackingList);
        EXPECT_EQ(c.swVersion,
                  get(packingList, &IXmlNode::GetText, L"/VariantPackingList/Variant/SwVersion"));
        std::string simLock =
            get(packingList, &IXmlNode::GetText,
                L"/VariantPackingList/Variant/FileList/File[FileSubType='SimLock']/Name");
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(toWide(folder + simLock).c_str()));

        // A query that selects nothing is a COM failure with a description.
        for (auto query :
             {+[](ComPtr<IXmlNode>& n) { get(n, &IXmlNode::GetText, L"/Nothing/Here"); },
              +[](ComPtr<IXmlNode>& n) { get(n, &IXmlNode::SelectNodes, L"/Nothing"); }}) {
            auto failure = failureOf([&] { query(packingList); });
            ASSERT_TRUE(failure);
            EXPECT_FALSE(failure->description().empty());
        }
        freshSession();
    }
}

TEST_F(SimulatorTest, MissingPackageFailsToLoad) {
    load();
    auto failure = failureOf([&] { loadPackage("Missing.vpl"); });
    ASSERT_TRUE(failure);
    EXPECT_NE(std::string::npos, failure->description().find("Missing.vpl"));
}

TEST_F(SimulatorTest, FailureRulesFailTheRightCalls) {
    // Operations 1 to 3 are Load, ConnectionServices and Connection; Open is called
    // three times as operations 4, 5 and 6.
    struct Case {
        const char* rule;
        std::vector<HRESULT> results;
        const char* description;
    };
    const HRESULT denied = static_cast<HRESULT>(0x80070005);
    const Case cases[] = {
        {"fail.IConnection.Open = 0x80070005 Port busy", {denied, denied, denied}, "Port busy"},
        {"fail.IConnection.Open.2 = 0x80070005 Port busy", {S_OK, denied, S_OK}, "Port busy"},
        {"fail.IConnection.Open.2 = 0x80070005", {S_OK, denied, S_OK}, ""},
        {"fail.op.5 = 0x80070005 Fifth", {S_OK, denied, S_OK}, "Fifth"},
        {"fail.from.5 = 0x80070005 Gone", {S_OK, denied, denied}, "Gone"},
        {"fail.IConnection.Close = 0x80070005 Other", {S_OK, S_OK, S_OK}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Open is called again on the open connection, which the real API refuses.
        useProfile(std::string("# rule under test\n") + c.rule +
                   "\nstrict.connection_states = false\n");
        load();
        auto connection = get(get(product_, &IProduct::get_ConnectionServices),
                              &IConnectionServices::get_Connection);
        for (size_t i = 0; i < c.results.size(); ++i) {
            auto failure = failureOf([&] { call(connection, &IConnection::Open, "BUS_NAME:USB"); });
            EXPECT_EQ(c.results[i], failure ? failure->code() : S_OK) << "call " << i + 1;
            if (failure) {
                EXPECT_EQ(c.description, failure->description());
            }
        }
        freshSession();
    }
}

TEST_F(SimulatorTest, LoaderOperationsObeyTheRulesAndBadProfilesFailLoudly) {
    struct Case {
        const char* profile;
        HRESULT code;
        const char* descriptionPart;
    };
    for (const Case& c : {Case{"fail.IProductApiLoader.Load = 0x80004005 No product API\n", E_FAIL,
                               "No product API"},
                          Case{"colour = blue\n", E_FAIL, "unknown key: colour"},
                          Case{"fail.IConnection.Open = nothing\n", E_FAIL, "HRESULT"},
                          // A phone's key must be good on its own and mean something
                          // once the connection names the phone.
                          Case{"device.2.colour = blue\n", E_FAIL, "unknown key: colour"},
                          Case{"device.2.fail.IFlasher.Flash = soon\n", E_FAIL, "HRESULT"},
                          Case{"device.2.release_name = Other\n", E_FAIL, "cannot differ"},
                          Case{"serial.A1.device.2.mode = 5\n", E_FAIL, "cannot differ"},
                          Case{"device..mode = 5\n", E_FAIL, "needs the phone"},
                          Case{"delay.IFlasher.Flash = soon\n", E_FAIL, "delay"},
                          Case{"delay.Flash = 100\n", E_FAIL, "delay"}}) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        auto loader = createLoader();
        auto failure = failureOf([&] { get(loader, &IProductApiLoader::Load); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(c.code, failure->code());
        EXPECT_NE(std::string::npos, failure->description().find(c.descriptionPart))
            << failure->description();
    }
}

TEST_F(SimulatorTest, CountingRunsOnFromTheRootBackToTheLoader) {
    // Load, ConnectionServices and Connection are operations 1 to 3: Unload is the fourth.
    useProfile("fail.op.4 = 0x80004005 Fourth\n");
    load();
    get(get(product_, &IProduct::get_ConnectionServices), &IConnectionServices::get_Connection);
    product_.reset();
    auto failure = failureOf([&] { call(loader_, &IProductApiLoader::Unload); });
    ASSERT_TRUE(failure);
    EXPECT_EQ("Fourth", failure->description());
}

TEST_F(SimulatorTest, RootObjectOffersWhatTheProfileSays) {
    useProfile("offer_release_info = false\nrelease_name = Sim\n");
    load();
    ASSERT_TRUE(product_);
    EXPECT_FALSE(queryInterface<IReleaseInfo>(product_));
    loader_->Unload();

    useProfile("load_returns_root = false\n");
    loader_ = createLoader();
    EXPECT_FALSE(get(loader_, &IProductApiLoader::Load));
}

TEST_F(SimulatorTest, JournalListsCallsInOrderWithFailures) {
    // Unload comes while the objects are still held.
    useProfile("fail.IProductMode.SetMode = 0x80004005 Mode refused\n"
               "strict.unload_with_live_objects = false\n");
    load();
    auto connection = openConnection();
    auto productMode = mode();
    EXPECT_EQ(1, get(productMode, &IProductMode::get_CurrentMode));
    EXPECT_TRUE(failureOf([&] { call(productMode, &IProductMode::SetMode, 5L); }));
    auto flasher = get(get(product_, &IProduct::get_FlashServices), &IFlashServices::get_Flasher);
    call(flasher, &IFlasher::SetOption, 2L, 0L);
    call(flasher, &IFlasher::SetSmartCardPin, "1234");
    loader_->Unload();
    EXPECT_EQ((std::vector<std::string>{
                  "IProductApiLoader.Load()",
                  "IProduct.ConnectionServices()",
                  "IConnectionServices.Connection()",
                  "IConnection.Open(\"BUS_NAME:USB\")",
                  "IProduct.StateServices()",
                  "IStateServices.Mode()",
                  "IProductMode.CurrentMode()",
                  "IProductMode.SetMode(5) -> 0x80004005",
                  "IProduct.FlashServices()",
                  "IFlashServices.Flasher()",
                  "IFlasher.SetOption(2, 0)",
                  "IFlasher.SetSmartCardPin(<4 characters>)",
                  "IProductApiLoader.Unload()",
              }),
              journal());
}

TEST_F(SimulatorTest, PhoneCallsNeedAnOpenConnectionAndAnOnlinePhone) {
    load();
    auto productMode = mode();
    auto failure = failureOf([&] { get(productMode, &IProductMode::get_CurrentMode); });
    ASSERT_TRUE(failure);
    EXPECT_NE(std::string::npos, failure->description().find("not open"));

    openConnection();
    auto control =
        get(get(product_, &IProduct::get_ControlServices), &IControlServices::get_ModeControl);
    call(control, &IModeControl::Restart);
    EXPECT_EQ(-1, get(productMode, &IProductMode::QueryMode));
    EXPECT_TRUE(failureOf([&] { call(productMode, &IProductMode::SetMode, 5L); }));
    EXPECT_EQ(1, get(productMode, &IProductMode::WaitForOnline, 1000L));
    call(productMode, &IProductMode::SetMode, 5L);
    // A mode change takes the phone offline until the online wait.
    EXPECT_EQ(-1, get(productMode, &IProductMode::get_CurrentMode));
    EXPECT_EQ(5, get(productMode, &IProductMode::WaitForOnline, 1000L));
    EXPECT_EQ(5, get(productMode, &IProductMode::get_CurrentMode));
}

TEST_F(SimulatorTest, FlashAndSettingsFireEventsWhileTheCallBlocks) {
    useProfile("setting.Bookmarks = 3 0x80004005 Write error\n");
    load();
    openConnection();
    loadPackage("QM7_Sample.vpl");
    auto flasher = get(get(product_, &IProduct::get_FlashServices), &IFlashServices::get_Flasher);
    auto files = get(flasher, &IFlasher::get_Files);
    EXPECT_EQ(4, get(queryInterface<IFlashFiles>(files), &IFlashFiles::get_Count));

    RecordingSink sink;
    DWORD cookie = kNotConnected;
    ASSERT_EQ(S_OK, adviseEvents(flasher.get(), DIID_IFlasherEvents, &sink, cookie));
    call(flasher, &IFlasher::Flash, queryInterface<IFlashFiles>(files));
    auto items = get(flasher, &IFlasher::get_Settings);
    call(flasher, &IFlasher::WriteSettings, items);
    ASSERT_EQ(S_OK, unadviseEvents(flasher.get(), DIID_IFlasherEvents, cookie));

    std::vector<std::string> seen;
    for (const auto& e : sink.events()) {
        EXPECT_NE(GetCurrentThreadId(), e.thread);
        seen.push_back(std::to_string(e.dispid) + ":" + e.args[0] + "|" + e.args[1]);
    }
    EXPECT_EQ((std::vector<std::string>{
                  "1:Flashing|0", "1:Flashing|25", "1:Flashing|50", "1:Flashing|75",
                  "1:Flashing|100", "2:Starting to backup/restore data item: Profiles, 1 of 3|1",
                  "2:Starting to backup/restore data item: Bookmarks, 2 of 3|2",
                  "2:Starting to backup/restore data item: ProductCustomization, 3 of 3|3"}),
              seen);

    ASSERT_EQ(3, get(items, &IDataItems::get_Count));
    auto status = get(get(items, &IDataItems::Item, 2L), &IDataItem::get_Status);
    EXPECT_EQ(3, get(status, &IDataItemStatus::get_Result));
    EXPECT_EQ(static_cast<LONG>(0x80004005), get(status, &IDataItemStatus::get_ErrorCode));
    EXPECT_EQ("Write error", get(status, &IDataItemStatus::get_Message));
    EXPECT_EQ(2, get(get(get(items, &IDataItems::Item, 1L), &IDataItem::get_Status),
                     &IDataItemStatus::get_Result));
    EXPECT_TRUE(failureOf([&] { get(items, &IDataItems::Item, 0L); }));
}

TEST_F(SimulatorTest, FlashFailsForAFileThatDoesNotExist) {
    load();
    openConnection();
    loadPackage("QM7_Sample.vpl");
    auto flasher = get(get(product_, &IProduct::get_FlashServices), &IFlashServices::get_Flasher);
    auto files = get(flasher, &IFlasher::get_Files);
    auto list = queryInterface<IFlashFileList>(files);
    call(list, &IFlashFileList::Clear);
    call(list, &IFlashFileList::AddFile, samplePath("QM7_ppm.bin"), VARIANT_FALSE, "", 2L, 2L);
    call(flasher, &IFlasher::Flash, queryInterface<IFlashFiles>(files));
    call(list, &IFlashFileList::AddFile, samplePath("nowhere.bin"), VARIANT_FALSE, "", 2L, 2L);
    auto failure =
        failureOf([&] { call(flasher, &IFlasher::Flash, queryInterface<IFlashFiles>(files)); });
    ASSERT_TRUE(failure);
    EXPECT_NE(std::string::npos, failure->description().find("nowhere.bin"));
}

std::vector<unsigned char> kaloPlusMessage(unsigned char sequence,
                                           std::vector<unsigned char> data) {
    std::vector<unsigned char> m = {0x00, 0x00, 0x10, 0x53, 0, 0, 0x00, 0x01, sequence, 0x1C};
    for (unsigned char b : data)
        m.push_back(b);
    m[4] = static_cast<unsigned char>((m.size() - 8) >> 8);
    m[5] = static_cast<unsigned char>(m.size() - 8);
    return m;
}

std::vector<unsigned char> kaloChunk(unsigned char sequence, bool last, size_t count,
                                     unsigned char key) {
    std::vector<unsigned char> m = {0x00,
                                    0x00,
                                    0x10,
                                    0x53,
                                    0,
                                    0,
                                    0x00,
                                    0x01,
                                    sequence,
                                    0x0E,
                                    static_cast<unsigned char>(last ? 0x0F : 0x10),
                                    0xFF};
    m.resize(36, key);
    m.push_back(static_cast<unsigned char>(count >> 8));
    m.push_back(static_cast<unsigned char>(count));
    m.resize(38 + count, 0x5A);
    m[4] = static_cast<unsigned char>((m.size() - 8) >> 8);
    m[5] = static_cast<unsigned char>(m.size() - 8);
    return m;
}

TEST_F(SimulatorTest, MessageChannelChecksEveryMessageInLocalMode) {
    useProfile("reply_status = 7\n");
    load();
    openConnection();
    auto channel = get(
        get(get(product_, &IProduct::get_ConnectionServices), &IConnectionServices::get_Messaging),
        &IMessaging::get_Channel);
    auto send = [&](const std::vector<unsigned char>& bytes) {
        auto message = get(channel, &IMessageChannel::Request);
        for (size_t i = 0; i < bytes.size(); ++i)
            call(message, &IMessage::SetByte, static_cast<LONG>(i), static_cast<BYTE>(bytes[i]));
        call(channel, &IMessageChannel::Send, message);
        return get(get(channel, &IMessageChannel::Response), &IMessage::GetByte, 10L);
    };
    // Not in Local mode: no answer at all.
    EXPECT_TRUE(failureOf([&] { send(kaloPlusMessage(1, {1, 2, 3})); }));
    call(mode(), &IProductMode::SetMode, 5L);
    get(mode(), &IProductMode::WaitForOnline, 1000L);

    auto badHeader = kaloPlusMessage(1, {1, 2});
    badHeader[3] = 0x54;
    auto badLength = kaloPlusMessage(1, {1, 2});
    badLength[5] += 1;
    auto keysTooEarly = kaloChunk(1, false, 90, 0x11);
    struct Case {
        const char* what;
        std::vector<unsigned char> message;
        int status;
    };
    const Case cases[] = {
        {"KALO+ message", kaloPlusMessage(1, {1, 2, 3}), 7},
        {"bad header", badHeader, 2},
        {"bad length", badLength, 2},
        {"KALO chunks 1 and 2", kaloChunk(1, false, 90, 0), 7},
        {"", kaloChunk(2, true, 5, 0x33), 7},
        {"sequence gap", kaloChunk(4, true, 5, 0x33), 2},
        {"keys before the last chunk", keysTooEarly, 2},
        {"short non-last chunk", kaloChunk(1, false, 40, 0), 2},
        {"chunk over 90 bytes", kaloChunk(1, true, 91, 0), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.status, send(c.message));
    }
    std::vector<std::string> sent;
    for (const std::string& line : journal())
        if (line.rfind("IMessageChannel.Send(", 0) == 0)
            sent.push_back(line);
    ASSERT_EQ(std::size(cases) + 1, sent.size());
    EXPECT_EQ("IMessageChannel.Send(00 00 10 53 00 05 00 01 01 1C 01 02 03) -> 0x80004005",
              sent[0]);
    EXPECT_EQ("IMessageChannel.Send(00 00 10 53 00 05 00 01 01 1C 01 02 03)", sent[1]);
}

TEST_F(SimulatorTest, CertificateAndSimLockFollowTheIdentity) {
    useProfile("first_scheme = false\n");
    load();
    openConnection();
    loadPackage("QM7_Sample.vpl");
    auto security = get(getAs<IProductSecurity>(product_, &IProduct::get_SecurityServices),
                        &IProductSecurity::get_Security);
    std::vector<std::int8_t> parameters(112, 0);
    parameters[0] = 1;
    parameters[4] = 2;
    Variant good = makeSignedByteArray(parameters);
    std::string simLock = samplePath("QM7_simlock.bin");

    auto refused =
        failureOf([&] { call(security, &ISecurity::WriteSimLock, simLock, good.get()); });
    ASSERT_TRUE(refused);
    EXPECT_NE(std::string::npos, refused->description().find("not R&D certified"));

    auto certificates =
        get(get(product_, &IProduct::get_ControlServices), &IControlServices::get_Certificates);
    std::vector<std::uint8_t> certificate = {'a', 'b', 'c'};
    Variant data = makeByteArray(certificate);
    traceOnAndFlashMode();
    // Only the second scheme: target 0.
    auto wrongTarget =
        failureOf([&] { call(certificates, &ICertificates::Write, "R&D", data.get(), 2L); });
    ASSERT_TRUE(wrongTarget);
    EXPECT_NE(std::string::npos, wrongTarget->description().find("target 2"));
    call(certificates, &ICertificates::Write, "R&D", data.get(), 0L);
    EXPECT_EQ(1, get(security, &ISecurity::get_RdCertificationStatus));

    parameters[4] = 3;
    Variant wrongHead = makeSignedByteArray(parameters);
    Variant wrongSize = makeSignedByteArray(std::vector<std::int8_t>{1, 0, 0, 0, 2, 0, 0, 0});
    for (const Variant* bad : {&wrongHead, &wrongSize, &data}) {
        auto failure =
            failureOf([&] { call(security, &ISecurity::WriteSimLock, simLock, bad->get()); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(E_INVALIDARG, failure->code());
    }
    EXPECT_TRUE(failureOf(
        [&] { call(security, &ISecurity::WriteSimLock, samplePath("absent.bin"), good.get()); }));
    call(security, &ISecurity::WriteSimLock, simLock, good.get());
    call(certificates, &ICertificates::Erase, "R&D", 0L);
    EXPECT_EQ(0, get(security, &ISecurity::get_RdCertificationStatus));

    auto written = journal();
    EXPECT_NE(written.end(),
              std::find(written.begin(), written.end(),
                        "ICertificates.Write(\"R&D\", 3 bytes fnv1a32 0x1A47E90B, 0)"));
}

TEST_F(SimulatorTest, SprFileHoldsTheCertificationStatusStream) {
    useProfile("spr_rd_status = False\nverification.SimLockVerifier = 4 0x80004005 No SIM lock\n");
    load();
    openConnection();
    auto generator = getAs<ISprGenerator>(
        getAs<IVerificationServices>(product_, &IProduct::get_VerificationServices),
        &IVerificationServices::get_Generator);
    RecordingSink sink;
    DWORD cookie = kNotConnected;
    ASSERT_EQ(S_OK, adviseEvents(generator.get(), DIID_ISprGeneratorEvents, &sink, cookie));
    auto items =
        get(generator, &ISprGenerator::CreateDataItems, 1L, 0L, "SimpleProductVerification");
    std::string path = tempFile("test.spr");
    call(generator, &ISprGenerator::Generate, path, items, 0L);
    unadviseEvents(generator.get(), DIID_ISprGeneratorEvents, cookie);
    EXPECT_GE(sink.events().size(), 2u);
    for (const auto& e : sink.events())
        EXPECT_EQ(9, e.dispid);

    bool foundRd = false;
    for (LONG i = 1; i <= get(items, &IDataItems::get_Count); ++i) {
        auto item = get(items, &IDataItems::Item, i);
        std::string name = get(item, &IDataItem::get_Name);
        LONG result = get(get(item, &IDataItem::get_Status), &IDataItemStatus::get_Result);
        EXPECT_EQ(name == "SimLockVerifier" ? 4 : 2, result) << name;
        if (name == "RdCertificationVerifier") {
            foundRd = true;
            EXPECT_EQ("2", get(item, &IDataItem::get_Version));
        }
    }
    EXPECT_TRUE(foundRd);

    auto access = get(getAs<IProductData>(product_, &IProduct::get_DataServices),
                      &IProductData::get_StorageAccess);
    auto storage = queryInterface<IStorage>(get(access, &IStorageAccess::OpenStorage, path, 2L));
    ASSERT_TRUE(storage);
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, storage->OpenStream(L"RdCertificationVerifier_v2.xml", nullptr,
                                        STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, stream.put()));
    char buffer[512] = {};
    ULONG read = 0;
    stream->Read(buffer, sizeof buffer - 1, &read);
    EXPECT_EQ(
        "<?xml version=\"1.0\"?><SettingsData><RdCertificationVerifier><RdCertificationStatus>"
        "False</RdCertificationStatus></RdCertificationVerifier></SettingsData>",
        std::string(buffer, read));
    stream.reset();
    storage.reset();
    DeleteFileW(toWide(path).c_str());
}

TEST_F(SimulatorTest, SharingStreamsTheTraceAndRefusesATakenPort) {
    load();
    auto connection = openConnection();
    auto sharing = get(connection, &IConnection::get_Sharing);
    const LONG port = 47000 + static_cast<LONG>(GetCurrentProcessId() % 1000);
    call(sharing, &IConnectionSharing::Start, port, 0L, 1L);

    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // The server takes the client within its accept cycle; keep calling until a line arrives.
    std::string received;
    for (const ULONGLONG until = GetTickCount64() + 60000;
         GetTickCount64() < until && received.find("IConnection.IsOpen()") == std::string::npos;) {
        get(connection, &IConnection::IsOpen);
        Sleep(20);
        u_long pending = 0;
        ioctlsocket(client, FIONREAD, &pending);
        if (pending) {
            std::string chunk(pending, '\0');
            received.append(chunk.data(), static_cast<size_t>(recv(client, chunk.data(),
                                                                   static_cast<int>(pending), 0)));
        }
    }
    EXPECT_NE(std::string::npos, received.find("IConnection.IsOpen()\n"));

    // A second phone session cannot share on the same port.
    auto otherLoader = createLoader();
    auto otherProduct =
        queryInterface<IProduct>(get(otherLoader, &IProductApiLoader::LoadFrom, rootDllPath()));
    ASSERT_TRUE(otherProduct);
    auto otherConnection = get(get(otherProduct, &IProduct::get_ConnectionServices),
                               &IConnectionServices::get_Connection);
    call(otherConnection, &IConnection::Open, "BUS_NAME:USB");
    auto taken = failureOf([&] {
        call(get(otherConnection, &IConnection::get_Sharing), &IConnectionSharing::Start, port, 1L,
             1L);
    });
    ASSERT_TRUE(taken);
    EXPECT_NE(std::string::npos, taken->description().find("in use"));

    call(sharing, &IConnectionSharing::Stop);
    closesocket(client);
    WSACleanup();
}

TEST_F(SimulatorTest, UnloadKeepsTheRootDllWhileItsObjectsLive) {
    // The client may still hold an object when it unloads (the strict rule
    // refuses that, see above); even then the DLL must stay for it.
    useProfile("strict.unload_with_live_objects = false\n");
    load();
    auto connection = openConnection();
    product_.reset();
    call(loader_, &IProductApiLoader::Unload);
    // The DLL must still be there for the object we hold.
    EXPECT_EQ(VARIANT_TRUE, get(connection, &IConnection::IsOpen));
    connection.reset();
    ComPtr<IUnknown> root = get(loader_, &IProductApiLoader::Load);
    EXPECT_TRUE(queryInterface<IProduct>(root));
}

// Every strict rule refuses its call with a description naming what is wrong,
// and its profile key relaxes it: then the same calls succeed. A rule that
// refuses nothing writes its journal line instead.
TEST_F(SimulatorTest, StrictRulesRefuseWhatTheProductApiRefuses) {
    const std::vector<std::uint8_t> certificateBytes = {'a', 'b', 'c'};
    Variant certificate = makeByteArray(certificateBytes);
    const std::string sprPath = tempFile("strict.spr");
    auto powerControl = [&] {
        return get(get(product_, &IProduct::get_PowerServices), &IPowerServices::get_PowerControl);
    };
    struct Case {
        const char* what;
        const char* rule;
        std::function<void()> calls; // the last call is the one the rule refuses
        const char* descriptionPart;
        // A rule that refuses nothing: the journal line that its calls get
        // under the rule, how many times, and never relaxed.
        const char* journalLine = nullptr;
        long journalLineTimes = 0;
    };
    const Case cases[] = {
        {"Finish without a connection", "flasher_needs_connection",
         [&] { call(flasher(), &IFlasher::Finish); }, "not open"},
        {"SetOption without a connection", "flasher_needs_connection",
         [&] { call(flasher(), &IFlasher::SetOption, 2L, 0L); }, "not open"},
        {"PIN without a connection", "flasher_needs_connection",
         [&] { call(flasher(), &IFlasher::SetSmartCardPin, "1234"); }, "not open"},
        {"Open when open", "connection_states",
         [&] { call(openConnection(), &IConnection::Open, "BUS_NAME:USB"); }, "already open"},
        {"Close when closed", "connection_states",
         [&] {
             call(get(get(product_, &IProduct::get_ConnectionServices),
                      &IConnectionServices::get_Connection),
                  &IConnection::Close);
         },
         "not open"},
        {"sharing Stop without Start", "connection_states",
         [&] { call(get(openConnection(), &IConnection::get_Sharing), &IConnectionSharing::Stop); },
         "not started"},
        {"sharing Stop on a closed connection", "connection_states",
         [&] {
             auto connection = openConnection();
             auto sharing = get(connection, &IConnection::get_Sharing);
             call(sharing, &IConnectionSharing::Start, static_cast<LONG>(e2e::freeLoopbackPort()),
                  0L, 1L);
             call(connection, &IConnection::Close);
             call(sharing, &IConnectionSharing::Stop);
         },
         "not open"},
        {"certificate write outside flash mode", "certificate_mode",
         [&] {
             openConnection();
             call(certificates(), &ICertificates::Write, "R&D", certificate.get(), 2L);
         },
         "QM7 flash mode"},
        {"certificate erase in flash mode without trace", "certificate_mode",
         [&] {
             openConnection();
             call(modeControl(), &IModeControl::EnterFlashMode, "QM7");
             call(certificates(), &ICertificates::Erase, "R&D", 2L);
         },
         "QM7 TRACE_ON"},
        {"certificate write after a restart", "certificate_mode",
         [&] {
             openConnection();
             traceOnAndFlashMode();
             call(modeControl(), &IModeControl::Restart);
             get(mode(), &IProductMode::WaitForOnline, 1000L);
             call(certificates(), &ICertificates::Write, "R&D", certificate.get(), 2L);
         },
         "QM7 flash mode"},
        {"certificate write after a mode change", "certificate_mode",
         [&] {
             openConnection();
             traceOnAndFlashMode();
             // The flash mode's own number: the mode stays, the flash mode goes.
             call(mode(), &IProductMode::SetMode, 3L);
             get(mode(), &IProductMode::WaitForOnline, 1000L);
             call(certificates(), &ICertificates::Write, "R&D", certificate.get(), 2L);
         },
         "QM7 flash mode"},
        {"certificate erase after a power cycle", "certificate_mode",
         [&] {
             openConnection();
             traceOnAndFlashMode();
             call(powerControl(), &IPowerControl::SetPower, 0L);
             call(powerControl(), &IPowerControl::SetPower, 1L);
             get(mode(), &IProductMode::WaitForOnline, 1000L);
             call(certificates(), &ICertificates::Erase, "R&D", 2L);
         },
         "QM7 flash mode"},
        {"flash mode of another platform", "certificate_mode",
         [&] {
             openConnection();
             call(modeControl(), &IModeControl::EnterFlashMode, "KALO");
         },
         "platform KALO"},
        {"phone call after SetMode before the online wait", "set_mode_offline",
         [&] {
             openConnection();
             call(mode(), &IProductMode::SetMode, 5L);
             get(get(get(product_, &IProduct::get_StateServices), &IStateServices::get_Information),
                 &IProductInformation::GetInfo, 65L);
         },
         "not online"},
        {"flasher option 3", "constants",
         [&] {
             openConnection();
             call(flasher(), &IFlasher::SetOption, 3L, 0L);
         },
         "flasher option 3"},
        {"option value 2", "constants",
         [&] {
             openConnection();
             call(flasher(), &IFlasher::SetOption, 2L, 2L);
         },
         "expected 0 or 1"},
        {"file kind 1", "constants",
         [&] {
             loadPackage("QM7_Sample.vpl");
             call(queryInterface<IFlashFileList>(get(flasher(), &IFlasher::get_Files)),
                  &IFlashFileList::AddFile, samplePath("QM7_ppm.bin"), VARIANT_FALSE, "", 1L, 2L);
         },
         "file kind 1"},
        {"file type 5", "constants",
         [&] {
             loadPackage("QM7_Sample.vpl");
             call(queryInterface<IFlashFileList>(get(flasher(), &IFlasher::get_Files)),
                  &IFlashFileList::AddFile, samplePath("QM7_ppm.bin"), VARIANT_FALSE, "", 2L, 5L);
         },
         "file type 5"},
        {"data items 0, 0", "constants",
         [&] {
             openConnection();
             get(generator(), &ISprGenerator::CreateDataItems, 0L, 0L, "SimpleProductVerification");
         },
         "first data item argument 0"},
        {"data items 1, 1", "constants",
         [&] {
             openConnection();
             get(generator(), &ISprGenerator::CreateDataItems, 1L, 1L, "SimpleProductVerification");
         },
         "second data item argument 1"},
        {"generation flags 1", "constants",
         [&] {
             openConnection();
             auto g = generator();
             auto items =
                 get(g, &ISprGenerator::CreateDataItems, 1L, 0L, "SimpleProductVerification");
             call(g, &ISprGenerator::Generate, sprPath, items, 1L);
         },
         "generation flags 1"},
        {"package loader flags 1", "constants",
         [&] {
             call(getAs<IVariantPackageLoader>(
                      getAs<IProductData>(product_, &IProduct::get_DataServices),
                      &IProductData::get_VariantPackage),
                  &IVariantPackageLoader::Configure, 1L);
         },
         "package loader flags 1"},
        {"flash with another flasher's list", "object_origins",
         [&] {
             openConnection();
             loadPackage("QM7_Sample.vpl");
             auto other = get(flasher(), &IFlasher::get_Files);
             call(flasher(), &IFlasher::Flash, queryInterface<IFlashFiles>(other));
         },
         "own list"},
        {"settings of another flasher", "object_origins",
         [&] {
             openConnection();
             loadPackage("QM7_Sample.vpl");
             call(flasher(), &IFlasher::WriteSettings, get(flasher(), &IFlasher::get_Settings));
         },
         "this flasher's settings"},
        {"verification items as settings", "object_origins",
         [&] {
             openConnection();
             loadPackage("QM7_Sample.vpl");
             call(flasher(), &IFlasher::WriteSettings,
                  get(generator(), &ISprGenerator::CreateDataItems, 1L, 0L,
                      "SimpleProductVerification"));
         },
         "this flasher's settings"},
        {"another generator's items", "object_origins",
         [&] {
             openConnection();
             call(generator(), &ISprGenerator::Generate, sprPath,
                  get(generator(), &ISprGenerator::CreateDataItems, 1L, 0L,
                      "SimpleProductVerification"),
                  0L);
         },
         "this generator's"},
        {"unload while an object lives", "unload_with_live_objects",
         [&] {
             auto connection = openConnection();
             product_.reset();
             call(loader_, &IProductApiLoader::Unload);
         },
         "still alive"},
        // Another flasher's Finish leaves the flash unfinished (so a second
        // one finds it still so); the Finish of the flasher that flashed
        // ends it, so that a later Finish of the other is plain again.
        {"Finish of a flasher that did not flash", "flash_session_owner",
         [&] {
             openConnection();
             loadPackage("QM7_Sample.vpl");
             auto flashing = flasher();
             call(flashing, &IFlasher::Flash,
                  queryInterface<IFlashFiles>(get(flashing, &IFlasher::get_Files)));
             auto other = flasher();
             call(other, &IFlasher::Finish);
             call(other, &IFlasher::Finish);
             call(flashing, &IFlasher::Finish);
             call(other, &IFlasher::Finish);
         },
         nullptr, "IFlasher.Finish(<another flasher's flash stays unfinished>)", 2},
    };
    for (const Case& c : cases) {
        for (bool relaxed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (relaxed ? " (relaxed)" : ""));
            useProfile(relaxed ? std::string("strict.") + c.rule + " = false\n" : "");
            load();
            auto failure = failureOf(c.calls);
            if (c.journalLine) {
                EXPECT_FALSE(failure) << failure->description();
                const auto written = journal();
                EXPECT_EQ(std::count(written.begin(), written.end(), c.journalLine),
                          relaxed ? 0 : c.journalLineTimes);
            } else if (relaxed) {
                EXPECT_FALSE(failure) << failure->description();
            } else if (!failure) {
                ADD_FAILURE() << "not refused";
            } else {
                EXPECT_NE(std::string::npos, failure->description().find(c.descriptionPart))
                    << failure->description();
            }
            DeleteFileW(toWide(sprPath).c_str());
            freshSession();
        }
    }
}

// The time-out given to WaitForOnline is added to the package's own, 50000 ms
// by default; an offline phone takes its boot time to come online.
TEST_F(SimulatorTest, OnlineWaitTakesTheBootTime) {
    useProfile("boot_time_ms = 400\n");
    load();
    openConnection();
    auto productMode = mode();
    call(modeControl(), &IModeControl::Restart);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(1, get(productMode, &IProductMode::WaitForOnline, 0L));
    EXPECT_GE(GetTickCount64() - start, 350u);
    EXPECT_EQ(1, get(productMode, &IProductMode::get_CurrentMode));
    freshSession();

    useProfile("boot_time_ms = 56000\n");
    load();
    openConnection();
    productMode = mode();
    // Online already: the wait returns at once, whatever its time-out.
    EXPECT_EQ(1, get(productMode, &IProductMode::WaitForOnline, 0L));
    call(modeControl(), &IModeControl::Restart);
    auto tooShort = failureOf([&] { get(productMode, &IProductMode::WaitForOnline, 5000L); });
    ASSERT_TRUE(tooShort);
    EXPECT_NE(std::string::npos, tooShort->description().find("within 55000 ms"));
    EXPECT_EQ(-1, get(productMode, &IProductMode::get_CurrentMode));
}

// What the Product API may answer but gives only when the profile asks.
TEST_F(SimulatorTest, ProfileKeysGiveWhatTheProductApiMayAnswer) {
    struct Case {
        const char* profile;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"null_text.IPackageContents.Folder = true\nnull_text.IXmlNode.GetText = true\n",
         [&] {
             auto contents = get(loadPackage("QM7_Sample.vpl"), &IVariantPackage::get_Contents);
             BSTR folder = nullptr;
             EXPECT_EQ(S_OK, contents->get_Folder(&folder));
             EXPECT_EQ(nullptr, folder);
             auto packingList = get(get(contents, &IPackageContents::get_Documents),
                                    &IPackageDocuments::get_PackingList);
             Bstr xpath(L"/VariantPackingList/Variant/SwVersion");
             BSTR text = nullptr;
             EXPECT_EQ(S_OK, packingList->GetText(xpath.get(), &text));
             EXPECT_EQ(nullptr, text);
         }},
        {"first_scheme_value = 1\nsecond_scheme_value = -2\n",
         [&] {
             openConnection();
             auto identity =
                 getAs<IProductIdentity>(get(get(product_, &IProduct::get_StateServices),
                                             &IStateServices::get_IdentityServices),
                                         &IIdentityServices::get_Identity);
             EXPECT_EQ(1, get(identity, &IProductIdentity::get_FirstSchemeSupported));
             EXPECT_EQ(-2, get(identity, &IProductIdentity::get_SecondSchemeSupported));
         }},
        {"offer_flash_file_list = false\n",
         [&] {
             openConnection();
             loadPackage("QM7_Sample.vpl");
             auto f = flasher();
             auto files = get(f, &IFlasher::get_Files);
             EXPECT_FALSE(queryInterface<IFlashFileList>(files));
             call(f, &IFlasher::Flash, queryInterface<IFlashFiles>(files));
         }},
        {"offer_product_security = false\n",
         [&] {
             auto services = get(product_, &IProduct::get_SecurityServices);
             EXPECT_FALSE(queryInterface<IProductSecurity>(services));
             EXPECT_TRUE(queryInterface<ISecurityServices>(services));
         }},
        {"empty_node_lists = true\n",
         [&] {
             auto none = get(configuration(), &IXmlNode::SelectNodes, L"/Nothing");
             EXPECT_EQ(0, get(none, &IXmlNodeList::get_Count));
         }},
        {"accept_empty_certificate = true\n",
         [&] {
             openConnection();
             traceOnAndFlashMode();
             Variant empty = makeByteArray(std::vector<std::uint8_t>{});
             call(certificates(), &ICertificates::Write, "R&D", empty.get(), 2L);
         }},
        {"events_on_calling_thread = true\n",
         [&] {
             openConnection();
             loadPackage("QM7_Sample.vpl");
             auto f = flasher();
             RecordingSink sink;
             DWORD cookie = kNotConnected;
             ASSERT_EQ(S_OK, adviseEvents(f.get(), DIID_IFlasherEvents, &sink, cookie));
             call(f, &IFlasher::Flash, queryInterface<IFlashFiles>(get(f, &IFlasher::get_Files)));
             unadviseEvents(f.get(), DIID_IFlasherEvents, cookie);
             ASSERT_EQ(5u, sink.events().size());
             for (const auto& e : sink.events())
                 EXPECT_EQ(GetCurrentThreadId(), e.thread);
         }},
        {"late_events = true\n",
         [&] {
             openConnection();
             loadPackage("QM7_Sample.vpl");
             auto f = flasher();
             RecordingSink sink;
             DWORD cookie = kNotConnected;
             ASSERT_EQ(S_OK, adviseEvents(f.get(), DIID_IFlasherEvents, &sink, cookie));
             call(f, &IFlasher::Flash, queryInterface<IFlashFiles>(get(f, &IFlasher::get_Files)));
             EXPECT_EQ(4u, sink.events().size());
             // The last comes after the next call.
             get(f, &IFlasher::get_Files);
             for (const ULONGLONG until = GetTickCount64() + 60000;
                  sink.events().size() < 5 && GetTickCount64() < until;)
                 Sleep(10);
             unadviseEvents(f.get(), DIID_IFlasherEvents, cookie);
             ASSERT_EQ(5u, sink.events().size());
             EXPECT_EQ("100", sink.events().back().args[1]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        load();
        c.check();
        freshSession();
    }
    // Without its key, the stand-in refuses an empty certificate.
    load();
    openConnection();
    traceOnAndFlashMode();
    Variant empty = makeByteArray(std::vector<std::uint8_t>{});
    auto refused =
        failureOf([&] { call(certificates(), &ICertificates::Write, "R&D", empty.get(), 2L); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(E_INVALIDARG, refused->code());
}

// Several phones in one profile: the connection string that Open gets picks
// the phone (its DEVICE_INDEX or SERIAL_NUM), whose keys win over the plain
// ones, from that Open on.
TEST_F(SimulatorTest, TheConnectionStringPicksThePhonesKeys) {
    const HRESULT denied = static_cast<HRESULT>(0x80070005);
    struct Case {
        const char* connection;
        const char* productType;
        long mode;
        HRESULT flash;
        const char* flashDescription;
        const char* closeDescription; // the phone's failure rule before the plain one
    };
    const Case cases[] = {
        {"BUS_NAME:USB DEVICE_INDEX:1", "RM-1001", 5, S_OK, "", "Plain close"},
        {"BUS_NAME:USB DEVICE_INDEX:2", "RM-2002", 1, E_FAIL, "Flash failed", "Phone two close"},
        // No keys of its own: the plain ones.
        {"BUS_NAME:USB DEVICE_INDEX:3", "RM-1234", 1, S_OK, "", "Plain close"},
        {"BUS_NAME:USB DEVICE_INDEX:12", "RM-1234", 1, S_OK, "", "Plain close"},
        {"BUS_NAME:USB", "RM-1234", 1, S_OK, "", "Plain close"},
        // A serial number's keys win over the device index's; both hold.
        {"bus_name:usb device_index:2 serial_num:ab12", "RM-3003", 1, E_FAIL, "Flash failed",
         "Phone two close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        useProfile("product_type = RM-1234\n"
                   "fail.IConnection.Close = 0x80070005 Plain close\n"
                   "device.1.product_type = RM-1001\n"
                   "device.1.mode = 5\n"
                   "device.2.product_type = RM-2002\n"
                   "device.2.fail.IFlasher.Flash = 0x80004005 Flash failed\n"
                   "device.2.fail.IConnection.Close = 0x80070005 Phone two close\n"
                   "serial.AB12.product_type = RM-3003\n");
        load();
        auto connection = get(get(product_, &IProduct::get_ConnectionServices),
                              &IConnectionServices::get_Connection);
        call(connection, &IConnection::Open, c.connection);
        EXPECT_EQ(c.mode, get(mode(), &IProductMode::get_CurrentMode));
        auto label = getAs<IProductLabel>(
            get(get(product_, &IProduct::get_StateServices), &IStateServices::get_IdentityServices),
            &IIdentityServices::get_Identity);
        EXPECT_EQ(c.productType, get(label, &IProductLabel::get_ProductType));

        loadPackage("QM7_Sample.vpl");
        auto f = flasher();
        auto flashed = failureOf([&] {
            call(f, &IFlasher::Flash, queryInterface<IFlashFiles>(get(f, &IFlasher::get_Files)));
        });
        EXPECT_EQ(c.flash, flashed ? flashed->code() : S_OK);
        EXPECT_EQ(c.flashDescription, flashed ? flashed->description() : "");

        auto closed = failureOf([&] { call(connection, &IConnection::Close); });
        ASSERT_TRUE(closed);
        EXPECT_EQ(denied, closed->code());
        EXPECT_EQ(c.closeDescription, closed->description());
        freshSession();
    }
}

// Time on the phone: a call with a delay takes at least that long, also when
// it fails; a phone's own delay and boot time hold for that phone.
TEST_F(SimulatorTest, DelaysMakeCallsTakeThePhonesTime) {
    constexpr ULONGLONG kDelayMs = 600;
    // Timer ticks are coarse: a little less than the delay is still the delay.
    constexpr ULONGLONG kAtLeastMs = kDelayMs - 50;
    auto timed = [](const std::function<void()>& body) {
        const ULONGLONG start = GetTickCount64();
        body();
        return GetTickCount64() - start;
    };
    auto flash = [&] {
        auto f = flasher();
        failureOf([&] {
            call(f, &IFlasher::Flash, queryInterface<IFlashFiles>(get(f, &IFlasher::get_Files)));
        });
    };
    struct Case {
        const char* profile;
        const char* connection;
        std::function<ULONGLONG()> measure; // the time of the call under test
    };
    const Case cases[] = {
        {"device.2.delay.IFlasher.Flash = 600\n", "BUS_NAME:USB DEVICE_INDEX:2",
         [&] { return timed(flash); }},
        {"serial.X9.delay.IFlasher.Flash = 600\n", "BUS_NAME:USB SERIAL_NUM:X9",
         [&] { return timed(flash); }},
        // Only the second call.
        {"delay.IFlasher.Flash.2 = 600\n", "BUS_NAME:USB",
         [&] {
             flash();
             return timed(flash);
         }},
        {"delay.IFlasher.Flash = 600\nfail.IFlasher.Flash = 0x80004005 Flash failed\n",
         "BUS_NAME:USB", [&] { return timed(flash); }},
        {"device.2.boot_time_ms = 600\n", "BUS_NAME:USB DEVICE_INDEX:2",
         [&] {
             call(modeControl(), &IModeControl::Restart);
             auto productMode = mode();
             return timed([&] { get(productMode, &IProductMode::WaitForOnline, 0L); });
         }},
        {"device.2.delay.IConnection.Open = 600\n", "BUS_NAME:USB DEVICE_INDEX:2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        load();
        auto connection = get(get(product_, &IProduct::get_ConnectionServices),
                              &IConnectionServices::get_Connection);
        const ULONGLONG openMs = timed([&] { call(connection, &IConnection::Open, c.connection); });
        ULONGLONG ms = openMs;
        if (c.measure) {
            loadPackage("QM7_Sample.vpl");
            ms = c.measure();
        }
        EXPECT_GE(ms, kAtLeastMs);
        freshSession();
    }
}

// Each phone's journal holds its own session whole, from the loader's Load to
// its Unload, while two sessions call at the same time; the process journal
// still gets every line of both.
TEST_F(SimulatorTest, EachPhoneJournalsItsOwnSession) {
    const std::string journals[] = {tempFile("phone1.journal"), tempFile("phone2.journal")};
    for (const std::string& journal : journals)
        DeleteFileW(toWide(journal).c_str());
    // The other session's objects are alive when one unloads.
    useProfile("strict.unload_with_live_objects = false\n"
               "device.1.journal = " +
               journals[0] + "\ndevice.2.journal = " + journals[1] + "\n");
    constexpr int kCalls = 300;
    auto session = [&](int phone) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        try {
            auto loader = createLoader();
            auto product = queryInterface<IProduct>(get(loader, &IProductApiLoader::Load));
            auto connection = get(get(product, &IProduct::get_ConnectionServices),
                                  &IConnectionServices::get_Connection);
            const std::string name = "BUS_NAME:USB DEVICE_INDEX:" + std::to_string(phone);
            call(connection, &IConnection::Open, name.c_str());
            auto productMode =
                get(get(product, &IProduct::get_StateServices), &IStateServices::get_Mode);
            for (int i = 0; i < kCalls; ++i)
                get(productMode, &IProductMode::get_CurrentMode);
            call(connection, &IConnection::Close);
            productMode.reset();
            connection.reset();
            product.reset();
            call(loader, &IProductApiLoader::Unload);
        } catch (const ComError& e) {
            ADD_FAILURE() << "phone " << phone << ": " << e.description();
        }
        CoUninitialize();
    };
    std::thread one(session, 1), two(session, 2);
    one.join();
    two.join();

    for (int phone : {1, 2}) {
        SCOPED_TRACE(phone);
        std::vector<std::string> expected = {
            "IProductApiLoader.Load()",
            "IProduct.ConnectionServices()",
            "IConnectionServices.Connection()",
            "IConnection.Open(\"BUS_NAME:USB DEVICE_INDEX:" + std::to_string(phone) + "\")",
            "IProduct.StateServices()",
            "IStateServices.Mode()",
        };
        expected.insert(expected.end(), kCalls, "IProductMode.CurrentMode()");
        expected.push_back("IConnection.Close()");
        expected.push_back("IProductApiLoader.Unload()");
        EXPECT_EQ(expected, lines(readText(journals[phone - 1])));
    }
    const std::vector<std::string> all = journal();
    EXPECT_EQ(2 * (kCalls + 8), static_cast<int>(all.size()));
    EXPECT_EQ(2 * kCalls, std::count(all.begin(), all.end(), "IProductMode.CurrentMode()"));
    for (const std::string& journal : journals)
        DeleteFileW(toWide(journal).c_str());
}

} // namespace
