// The checkpoint after each Product API call belongs to the thread that
// installed it: the calls of another thread, with a checkpoint of its own or
// none, never reach it, even while both are installed. It hears of each call
// as it starts, by the call's name, and as it returns.

#include "productapi/ApiCallName.h"
#include "productapi/CallCheckpoint.h"
#include "productapi/ComCall.h"
#include "steps_fake_com.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarn {
namespace {

using test::FakeItems;

struct CountingCheckpoint final : CallCheckpoint {
    void afterCall() override { ++calls; }
    int calls = 0;
};

// One step at a time between the test's thread and another one.
class Turns {
  public:
    void give(int turn) {
        std::lock_guard lock(mutex_);
        turn_ = turn;
        changed_.notify_all();
    }
    void await(int turn) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return turn_ == turn; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int turn_ = 0;
};

void callCount(int times) {
    auto items = ComPtr<IDataItems>::attach(new FakeItems({}));
    for (int i = 0; i < times; ++i)
        get(items, &IDataItems::get_Count);
}

TEST(CallCheckpoint, CallsReachOnlyTheCheckpointOfTheirThread) {
    struct Case {
        const char* what;
        bool otherInstalls; // the other thread installs a checkpoint of its own
    };
    const Case cases[] = {
        {"another thread with its own checkpoint", true},
        {"another thread without one", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingCheckpoint mine;
        CountingCheckpoint theirs;
        Turns turns;
        CallCheckpointScope scope(mine);
        std::thread other([&] {
            std::optional<CallCheckpointScope> otherScope;
            if (c.otherInstalls)
                otherScope.emplace(theirs);
            turns.give(1);
            turns.await(2);
            callCount(3);
        });
        // Both are installed now: this thread's calls go to its own.
        turns.await(1);
        callCount(2);
        turns.give(2);
        other.join();
        callCount(1);
        EXPECT_EQ(mine.calls, 3);
        EXPECT_EQ(theirs.calls, c.otherInstalls ? 3 : 0);
    }
}

TEST(CallCheckpoint, ScopeGivesBackTheCheckpointBeforeIt) {
    CountingCheckpoint outer;
    CountingCheckpoint inner;
    {
        CallCheckpointScope outerScope(outer);
        {
            CallCheckpointScope innerScope(inner);
            callCount(2);
        }
        callCount(1);
    }
    callCount(4);
    EXPECT_EQ(inner.calls, 2);
    EXPECT_EQ(outer.calls, 1);
}

// The calls' names as the stand-in's journal gives them.
template <class C, class F>
std::string nameOf(F C::*method) {
    return apiCallName({&__uuidof(C), detail::methodSlot(method)});
}

TEST(CallCheckpoint, ACallIsNamedByItsInterfaceAndMethod) {
    struct Case {
        std::string name;
        const char* expected;
    };
    const Case cases[] = {
        {nameOf(&IFlasher::Flash), "IFlasher.Flash"},
        {nameOf(&IFlasher::Finish), "IFlasher.Finish"},
        {nameOf(&IProductMode::WaitForOnline), "IProductMode.WaitForOnline"},
        {nameOf(&IPackageContents::get_Folder), "IPackageContents.Folder"},
        {nameOf(&ICertificates::Erase), "ICertificates.Erase"},
        {nameOf(&IProductApiLoader::Unload), "IProductApiLoader.Unload"},
        {nameOf(&IXmlNode::GetText), "IXmlNode.GetText"},
        {nameOf(&IPowerControl::SetPower), "IPowerControl.SetPower"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, c.expected);
    // A call that the declarations do not know has no name.
    EXPECT_EQ(nameOf(&IUnknown::Release), "");
    EXPECT_EQ(apiCallName({}), "");
}

// Hears each call, with how many calls of Item the fake object had answered
// by then: a call is heard before it runs.
struct RecordingCheckpoint final : CallCheckpoint {
    void beforeCall(const ApiCall& call) override {
        heard.push_back("start " + apiCallName(call) + " after " +
                        std::to_string(items->requested.size()));
    }
    void afterCall() override { heard.push_back("returned"); }
    FakeItems* items = nullptr;
    std::vector<std::string> heard;
};

TEST(CallCheckpoint, EachCallIsHeardAsItStartsAndAsItReturns) {
    RecordingCheckpoint checkpoint;
    CallCheckpointScope scope(checkpoint);
    auto* fake = new FakeItems(std::vector<test::ItemData>(1));
    checkpoint.items = fake;
    auto items = ComPtr<IDataItems>::attach(fake);
    get(items, &IDataItems::get_Count);
    get(items, &IDataItems::Item, 1);
    // A call that fails returns to no checkpoint.
    EXPECT_THROW(get(items, &IDataItems::Item, 5), ComError);
    const std::vector<std::string> expected = {"start IDataItems.Count after 0", "returned",
                                               "start IDataItems.Item after 0", "returned",
                                               "start IDataItems.Item after 1"};
    EXPECT_EQ(checkpoint.heard, expected);
}

} // namespace
} // namespace quarn
