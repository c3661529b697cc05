/*
 * Drives a StationQueue through the calls a station makes for its phones: take hands a phone the
 * next package in batch order, end reports how it went, and leave gives the phone up. A phone
 * holds at most one package, so it has to end one before it can take another. An abort or a stop
 * ends the handing out but not the packages under way, and over turns true only when nothing is
 * running and nothing more can be handed out. The results, by position, give the list of packages
 * to run again.
 */
#include "core/FailedList.h"
#include "core/StationQueue.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using State = StationQueue::State;

// Phones that ask in turn; phone `failing` fails every package it runs.
// Returns the phone that ran each package.
std::vector<std::size_t> runInTurns(StationQueue& queue, std::size_t phones, std::size_t failing) {
    std::vector<std::size_t> ranBy;
    while (!queue.over()) {
        for (std::size_t phone = 0; phone < phones; ++phone) {
            // take gives nothing when no package is left for this phone; the loop then just asks
            // the next one.
            if (auto package = queue.take(phone)) {
                ranBy.push_back(phone);
                queue.end(phone, phone != failing);
            }
        }
    }
    return ranBy;
}

TEST(StationQueue, EveryPackageOnceInBatchOrderWhateverThePhoneDoes) {
    StationQueue queue(9, 3, false);
    const auto ranBy = runInTurns(queue, 3, 1);
    // With three phones in turn, package p goes to phone p % 3. Phone 1 fails positions 1, 4 and
    // 7, which are the paths "b", "e" and "h" in the resume list below.
    EXPECT_EQ(ranBy, (std::vector<std::size_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    for (std::size_t position = 0; position < 9; ++position) {
        EXPECT_EQ(queue.phoneOf(position), position % 3);
        EXPECT_EQ(queue.state(position), position % 3 == 1 ? State::failed : State::succeeded);
    }
    EXPECT_EQ(queue.count(State::failed), 3u);
    EXPECT_EQ(queue.count(State::succeeded), 6u);
    const std::vector<std::string> paths = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    EXPECT_EQ(resumeList(paths, queue.succeeded()), (std::vector<std::string>{"b", "e", "h"}));
}

TEST(StationQueue, ASlowPhoneHoldsOnlyItsOwnPackage) {
    StationQueue queue(4, 2, false);
    EXPECT_EQ(queue.take(0), 0u);
    EXPECT_EQ(queue.take(1), 1u);
    EXPECT_EQ(queue.take(1), std::nullopt) << "one package at a time";
    queue.end(1, true);
    EXPECT_EQ(queue.take(1), 2u);
    queue.end(1, true);
    EXPECT_EQ(queue.take(1), 3u);
    queue.end(1, true);
    EXPECT_FALSE(queue.over()) << "phone 0 still runs package 0";
    EXPECT_EQ(queue.take(0), std::nullopt);
    queue.end(0, true);
    EXPECT_TRUE(queue.over());
    EXPECT_EQ(queue.count(State::succeeded), 4u);
}

TEST(StationQueue, APhoneThatLeavesFailsItsPackageAndTheOthersGoOn) {
    StationQueue queue(5, 2, false);
    EXPECT_EQ(queue.take(0), 0u);
    EXPECT_EQ(queue.take(1), 1u);
    // Leaving fails the package the phone still holds, here package 0. It is not handed to another
    // phone: phone 1 goes on with packages 2 to 4.
    queue.leave(0, "Transition to online state failed.");
    EXPECT_EQ(queue.state(0), State::failed);
    EXPECT_TRUE(queue.hasLeft(0));
    EXPECT_EQ(queue.leaveReason(0), "Transition to online state failed.");
    EXPECT_EQ(queue.take(0), std::nullopt) << "a phone that left takes nothing";
    queue.end(0, true); // a late report of the phone that left changes nothing
    EXPECT_EQ(queue.state(0), State::failed);
    queue.end(1, true);
    while (auto package = queue.take(1))
        queue.end(1, true);
    EXPECT_TRUE(queue.over());
    EXPECT_EQ(queue.succeeded(), (std::vector<bool>{false, true, true, true, true}));
}

TEST(StationQueue, WhenEveryPhoneHasLeftTheRestIsNotProcessed) {
    StationQueue queue(4, 2, false);
    queue.take(0);
    queue.take(1);
    queue.leave(1, "killed");
    EXPECT_FALSE(queue.over());
    queue.leave(0, "hangs");
    EXPECT_TRUE(queue.over());
    EXPECT_EQ(queue.count(State::failed), 2u);
    // Packages 2 and 3 were never handed out, so they stay waiting instead of failed and have no
    // phone.
    EXPECT_EQ(queue.count(State::waiting), 2u);
    EXPECT_EQ(queue.phoneOf(2), std::nullopt);
}

TEST(StationQueue, AbortOrStopLetsThePackagesUnderWayEnd) {
    struct Case {
        const char* what;
        bool abortOnFirstFailure;
        bool stopInstead;
    };
    const Case cases[] = {
        {"-a and a failure", true, false},
        {"the operator's stop", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StationQueue queue(6, 3, c.abortOnFirstFailure);
        queue.take(0);
        queue.take(1);
        queue.take(2);
        if (c.stopInstead)
            queue.stop();
        // With -a this reports a failure, which is what stops the queue. In the other case stop
        // has already done so, and the package succeeds.
        queue.end(1, c.stopInstead);
        EXPECT_TRUE(queue.stopped());
        EXPECT_EQ(queue.take(1), std::nullopt);
        EXPECT_FALSE(queue.over()) << "phones 0 and 2 still run theirs";
        queue.end(0, true);
        queue.end(2, true);
        EXPECT_TRUE(queue.over());
        EXPECT_EQ(queue.count(State::waiting), 3u);
        EXPECT_EQ(queue.succeeded()[0], true);
    }
}

TEST(StationQueue, OnlyAFailureWithAbortEndsTheHandingOut) {
    struct Case {
        bool abortOnFirstFailure;
        bool succeeded;
        bool goesOn;
    };
    // Only abort together with a failure stops the queue. In the other two cases the same phone
    // gets package 1 next.
    const Case cases[] = {{false, false, true}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "-a " << c.abortOnFirstFailure << ", succeeded " << c.succeeded);
        StationQueue queue(3, 1, c.abortOnFirstFailure);
        queue.take(0);
        queue.end(0, c.succeeded);
        EXPECT_EQ(queue.stopped(), !c.goesOn);
        EXPECT_EQ(queue.take(0), c.goesOn ? std::optional<std::size_t>(1) : std::nullopt);
    }
}

} // namespace
} // namespace quarn
