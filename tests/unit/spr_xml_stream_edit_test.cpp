/*
 * Checks that the text of one XML node can be replaced inside a stream of a compound file, and
 * that a failed edit changes nothing. A test creates the file, runs the edit on a newly opened
 * storage, then opens the file once more and compares the raw bytes. Each of these steps opens the
 * storage exclusively, so the COM pointers of one step must be released before the next begins.
 * The fixture owns the file's path and the COM initialisation for the length of a test.
 */
#include "productapi/ComError.h"
#include "productapi/ComPtr.h"
#include "simlock/XmlStreamEdit.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <string>

namespace quarn {
namespace {

constexpr const char* kStream = "RdCertificationVerifier_v2.xml";
constexpr const char* kStatusPath = "/SettingsData/RdCertificationVerifier/RdCertificationStatus";
constexpr const char* kCompound = "spr_edit_test.spr";

// The "Other" element next to the status shows whether an edit disturbs its neighbours.
std::string settingsDocument(const std::string& status) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<SettingsData><RdCertificationVerifier>"
           "<RdCertificationStatus>" +
           status +
           "</RdCertificationStatus><Other>keep</Other>"
           "</RdCertificationVerifier></SettingsData>\r\n";
}

// A compound file in the temporary folder, made and read back through the
// system's structured storage, as the Product API writes SPR files.
class CompoundFileTest : public ::testing::Test {
  protected:
    // If COM cannot be initialised, the fatal assertion ends SetUp and the test body is not run.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        // The process id keeps test processes running side by side off each other's file. Tests
        // within one process share the name, so they rely on running one after another. Copying
        // char by char into a wide string is enough because the name is plain ASCII.
        path_ = std::wstring(folder) + L"quarn_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::wstring(kCompound, kCompound + std::char_traits<char>::length(kCompound));
    }
    void TearDown() override {
        // The body's storage and stream pointers are gone by now, so the file is closed and can be
        // deleted, and no interface is released after CoUninitialize.
        DeleteFileW(path_.c_str());
        CoUninitialize();
    }

    void createFile(const std::string& content, const std::string& streamName = kStream) {
        ComPtr<IStorage> storage;
        // STGM_CREATE replaces a file left by an earlier round, which lets the loops below call
        // this repeatedly. The storage is not transacted, so no Commit is needed.
        ASSERT_EQ(StgCreateDocfile(path_.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   storage.put()),
                  S_OK);
        // Declared after the storage and therefore released before it; both close when the
        // function returns.
        ComPtr<IStream> stream;
        const std::wstring name(streamName.begin(), streamName.end());
        ASSERT_EQ(storage->CreateStream(name.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                        stream.put()),
                  S_OK);
        ULONG written = 0;
        ASSERT_EQ(stream->Write(content.data(), static_cast<ULONG>(content.size()), &written),
                  S_OK);
        ASSERT_EQ(written, content.size());
    }

    ComPtr<IStorage> openStorage(DWORD mode) {
        ComPtr<IStorage> storage;
        // A fatal assertion cannot be used in a function that returns a value, so a failed open is
        // recorded and the caller gets an empty pointer.
        EXPECT_EQ(StgOpenStorage(path_.c_str(), nullptr, mode, nullptr, 0, storage.put()), S_OK);
        return storage;
    }

    static ComPtr<IStream> openStream(const ComPtr<IStorage>& storage, DWORD mode) {
        ComPtr<IStream> stream;
        const std::string name = kStream;
        const std::wstring wide(name.begin(), name.end());
        EXPECT_EQ(storage->OpenStream(wide.c_str(), nullptr, mode, 0, stream.put()), S_OK);
        return stream;
    }

    // The whole stream content as it is in the file now.
    std::string readBack() {
        ComPtr<IStorage> storage = openStorage(STGM_READ | STGM_SHARE_EXCLUSIVE);
        // The marker texts make a later comparison fail with a readable reason instead of a crash
        // on an empty pointer.
        if (!storage)
            return "<no storage>";
        ComPtr<IStream> stream = openStream(storage, STGM_READ | STGM_SHARE_EXCLUSIVE);
        if (!stream)
            return "<no stream>";
        std::string content;
        char buffer[512];
        ULONG got = 0;
        // A short read still counts as success, so the loop ends on zero bytes, not on the return
        // code alone.
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
            content.append(buffer, got);
        return content;
    }

    void editWithStorage(DWORD mode) {
        // The storage is a temporary that lives until the end of this statement and is also
        // released when the edit throws, so readBack can open the file afterwards.
        setXmlNodeTextInStorage(openStorage(mode), kStream, kStatusPath, "False");
    }

    std::wstring path_;
};

// Without STGM_TRANSACTED the storage is in direct mode.
constexpr DWORD kDirect = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Whatever text the status held, it reads "False" afterwards, the rest of
// the document stays, and no tail of a longer old document remains.
TEST_F(CompoundFileTest, SetsStatusWhateverItHeldBefore) {
    // The last value has 342 characters against the 5 of "False", so the new document is far
    // shorter than the stream it replaces. The empty value covers a status element that holds no
    // text yet.
    for (const std::string& before :
         {std::string("True"), std::string(""), std::string("False"),
          std::string("CertifiedForResearchAndDevelopmentUseOnly-") + std::string(300, 'x')}) {
        createFile(settingsDocument(before));
        ASSERT_NO_THROW(editWithStorage(kDirect)) << before;
        const std::string after = readBack();
        EXPECT_NE(after.find("<RdCertificationStatus>False</RdCertificationStatus>"),
                  std::string::npos)
            << after;
        EXPECT_NE(after.find("<Other>keep</Other>"), std::string::npos) << after;
        // The document is the whole stream: it ends with its root element.
        const std::size_t end = after.rfind("</SettingsData>");
        ASSERT_NE(end, std::string::npos) << after;
        // 15 is the length of "</SettingsData>", so only line breaks may follow the last closing
        // tag.
        EXPECT_EQ(after.find_first_not_of("\r\n", end + 15), std::string::npos) << after;
        // And it parses again: a second edit loads it.
        EXPECT_NO_THROW(editWithStorage(kDirect)) << after;
    }
}

// A transacted storage keeps writes until it is committed; the edit must
// still reach the file.
TEST_F(CompoundFileTest, EditReachesTheFileOfATransactedStorage) {
    createFile(settingsDocument("True"));
    // The helper never commits, and a transacted storage drops its changes when released without
    // Commit. The commit must therefore come from the edit itself.
    ASSERT_NO_THROW(editWithStorage(STGM_TRANSACTED | kDirect));
    EXPECT_NE(readBack().find("<RdCertificationStatus>False<"), std::string::npos);
}

struct FailureCase {
    const char* what;
    std::string content;
    HRESULT expected; // 0: any failing code
};

TEST_F(CompoundFileTest, FailsAndLeavesTheStreamAsItWas) {
    // The second case has the node, but under "Settings" while the path starts at "/SettingsData",
    // so it counts as missing too. For the two unparsable contents the exact code is left open.
    const FailureCase cases[] = {
        {"missing node",
         "<SettingsData><RdCertificationVerifier><Other>x</Other></RdCertificationVerifier>"
         "</SettingsData>",
         E_POINTER},
        {"node under another root",
         "<Settings><RdCertificationVerifier><RdCertificationStatus>True</RdCertificationStatus>"
         "</RdCertificationVerifier></Settings>",
         E_POINTER},
        {"not a document", "<SettingsData><RdCertificationVerifier>", 0},
        {"empty stream", "", 0},
    };
    for (const FailureCase& c : cases) {
        createFile(c.content);
        try {
            editWithStorage(kDirect);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const ComError& error) {
            // A failing HRESULT has its top bit set and is negative, which leaves 0 free as the
            // "any failure" mark.
            EXPECT_LT(error.code(), 0) << c.what;
            if (c.expected != 0) {
                EXPECT_EQ(error.code(), c.expected) << c.what;
            }
        }
        EXPECT_EQ(readBack(), c.content) << c.what;
    }
}

TEST_F(CompoundFileTest, FailsWithoutTheStreamOrTheStorage) {
    // The file is valid but its only stream has another name, so the lookup of kStream fails.
    createFile(settingsDocument("True"), "RdCertificationVerifier_v3.xml");
    EXPECT_THROW(editWithStorage(kDirect), ComError);
    EXPECT_THROW(setXmlNodeTextInStorage({}, kStream, kStatusPath, "False"), ComError);
}

// A stream that takes no bytes: the XML library reports the save as done
// although nothing was written. The edit must fail, not pass.
TEST_F(CompoundFileTest, SaveIntoAReadOnlyStreamFails) {
    const std::string content = settingsDocument("True");
    createFile(content);
    {
        // The inner block releases stream and storage before readBack opens the file exclusively.
        ComPtr<IStorage> storage = openStorage(kDirect);
        // With no write flag given, the mode is STGM_READ, which is zero.
        ComPtr<IStream> readOnly = openStream(storage, STGM_SHARE_EXCLUSIVE);
        ASSERT_TRUE(readOnly);
        EXPECT_THROW(setXmlNodeTextInStream(readOnly, kStatusPath, "False"), ComError);
    }
    EXPECT_EQ(readBack(), content);
}

} // namespace
} // namespace quarn
