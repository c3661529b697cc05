// The station's end of a phone's pipe: whenever the phone process opened it,
// what it wrote is read, also when it wrote and closed the pipe before the
// station waited for it (a phone that fails at once); a process that ended
// without opening it, or a wait that the station cancels, ends the wait.

#include "platform/StationPipe.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarn {
namespace {

std::string pipeName(int n) {
    return "\\\\.\\pipe\\quarn-unit-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(n);
}

TEST(StationPipe, WhatThePeerWroteIsReadWhenItWasWaitedFor) {
    enum class Peer { wroteAndClosed, wroteAndStaysOpen, neverOpened, cancelled };
    struct Case {
        const char* what;
        Peer peer;
        bool connected;
    };
    const Case cases[] = {
        {"it wrote and closed before the wait", Peer::wroteAndClosed, true},
        {"it wrote and stays open", Peer::wroteAndStaysOpen, true},
        {"its process ended without opening it", Peer::neverOpened, false},
        {"the station cancels the wait", Peer::cancelled, false},
    };
    const std::vector<std::string> written = {"{\"kind\":\"left\",\"code\":32}",
                                              "{\"kind\":\"bye\",\"code\":32}"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = pipeName(++n);
        std::unique_ptr<StationPipe> station = StationPipe::create(name);
        ASSERT_TRUE(station);
        std::unique_ptr<StationPipe> phone;
        if (c.peer == Peer::wroteAndClosed || c.peer == Peer::wroteAndStaysOpen) {
            phone = StationPipe::open(name);
            ASSERT_TRUE(phone);
            for (const std::string& line : written)
                ASSERT_TRUE(phone->writeLine(line));
            if (c.peer == Peer::wroteAndClosed)
                phone.reset();
        }
        // The process the station waits on: ended already, or running (this one).
        HANDLE ended = CreateEventW(nullptr, TRUE, c.peer == Peer::neverOpened, nullptr);
        HANDLE process = c.peer == Peer::neverOpened ? ended : GetCurrentProcess();
        std::thread canceller;
        if (c.peer == Peer::cancelled)
            canceller = std::thread([&] {
                // Again until the wait has ended: a cancel before it starts misses it.
                while (WaitForSingleObject(ended, 10) == WAIT_TIMEOUT)
                    station->cancelRead();
            });
        const bool connected =
            station->waitForPeer(process, c.peer == Peer::cancelled ? INFINITE : 10000);
        SetEvent(ended);
        if (canceller.joinable())
            canceller.join();
        CloseHandle(ended);
        EXPECT_EQ(connected, c.connected);
        if (!c.connected)
            continue;
        for (const std::string& line : written)
            EXPECT_EQ(station->readLine(), line);
        if (c.peer == Peer::wroteAndClosed) {
            EXPECT_EQ(station->readLine(), std::nullopt);
        }
    }
}

} // namespace
} // namespace quarn
