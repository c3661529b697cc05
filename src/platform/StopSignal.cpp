#include "platform/StopSignal.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace quarn {

namespace {

std::atomic<int> firstSource{static_cast<int>(StopSource::none)};
std::atomic<int> presses{0};
std::atomic<bool> ending{false};
std::atomic<bool> breaksIgnored{false};

void recordSource(StopSource source) {
    int none = static_cast<int>(StopSource::none);
    firstSource.compare_exchange_strong(none, static_cast<int>(source));
}

BOOL WINAPI onControlEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (breaksIgnored)
            return TRUE;
        recordSource(event == CTRL_C_EVENT ? StopSource::ctrlC : StopSource::ctrlBreak);
        ++presses;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // What ends the process is what the run's end names.
        firstSource = static_cast<int>(event == CTRL_CLOSE_EVENT    ? StopSource::consoleClosed
                                       : event == CTRL_LOGOFF_EVENT ? StopSource::logoff
                                                                    : StopSource::shutdown);
        ending = true;
        // The process ends when this returns: the run's thread records the
        // end of the run and puts the phone back meanwhile, and ends the
        // process itself when it is done; the system ends it after its few
        // seconds otherwise.
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void installStopHandler() {
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void ignoreConsoleBreaks() {
    breaksIgnored = true;
}

void feedStop(StopSource source, bool atOnce) {
    recordSource(source);
    const int wanted = atOnce ? 2 : 1;
    int seen = presses.load();
    while (seen < wanted && !presses.compare_exchange_weak(seen, wanted)) {
    }
}

StopRequest stopRequest() {
    StopRequest request;
    request.source = static_cast<StopSource>(firstSource.load());
    request.presses = presses.load();
    request.ending = ending.load();
    return request;
}

bool sleepUnlessStopped(unsigned long milliseconds,
                        const std::function<bool(const StopRequest&)>& interrupts) {
    // Short naps: a stop ends the wait at once, without an event to share
    // with the handler's thread.
    constexpr ULONGLONG kNapMs = 20;
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        if (interrupts(stopRequest()))
            return false;
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return true;
        Sleep(static_cast<DWORD>(std::min(kNapMs, end - now)));
    }
}

} // namespace quarn
