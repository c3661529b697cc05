// One phone, one quarn: the claim on a phone is a named object of the system
// that lives as long as a process holds it, the processes that inherited it
// included.

#include "platform/PhoneClaim.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace quarn {
namespace {

// A phone of its own for each test: the claims are the system's, and other
// programs of the test run may hold phones of their own meanwhile.
const std::string kPhone = "USB DEVICE_INDEX:9001";

// A process that holds what it inherited and does nothing: this program,
// started suspended; ended by the test.
class IdleProcess {
  public:
    IdleProcess() {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(path) + L"\" --gtest_list_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                  nullptr, nullptr, &startup, &process_) != FALSE;
    }
    ~IdleProcess() {
        if (!started_)
            return;
        end();
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    bool started() const { return started_; }
    void end() {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 30000);
    }

  private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

TEST(PhoneClaim, OnePhoneIsClaimedOnce) {
    auto first = std::make_unique<PhoneClaim>(kPhone);
    ASSERT_TRUE(first->taken()) << first->systemError();

    struct Case {
        const char* connection;
        bool taken;
    };
    const Case cases[] = {
        {"USB DEVICE_INDEX:9001", false},
        {"bus_name:usb   device_index:09001", false},
        {"USB DEVICE_INDEX:9002", true},
        {"USB DEVICE_INDEX:9001 SERIAL_NUM:1", true},
    };
    for (const Case& c : cases) {
        const PhoneClaim second(c.connection);
        EXPECT_EQ(second.taken(), c.taken) << c.connection;
        EXPECT_EQ(second.heldByAnother(), !c.taken) << c.connection;
        EXPECT_EQ(second.systemError(), 0u) << c.connection;
    }

    // Given up, the phone is free for the next run.
    first.reset();
    EXPECT_TRUE(PhoneClaim(kPhone).taken());
}

// A process started while the claim is lent holds it on after the claimer
// has given it up, until it ends (here: it is killed); one started after
// the loan holds nothing.
TEST(PhoneClaim, AProcessThatInheritedTheClaimHoldsItUntilItEnds) {
    auto claim = std::make_unique<PhoneClaim>(kPhone);
    ASSERT_TRUE(claim->taken());
    std::unique_ptr<IdleProcess> heir;
    {
        const PhoneClaim::Lent lent = claim->lentToNextProcess();
        heir = std::make_unique<IdleProcess>();
    }
    const IdleProcess stranger;
    ASSERT_TRUE(heir->started() && stranger.started());
    claim.reset();
    EXPECT_TRUE(PhoneClaim(kPhone).heldByAnother());

    heir->end();
    EXPECT_TRUE(PhoneClaim(kPhone).taken());
}

} // namespace
} // namespace quarn
