#pragma once

// What a phone's run does differently when a station drives it: it takes its
// packages from the station, tells it what happened, and leaves the lists,
// the summary and the run report file to it.

#include "core/PhoneChangeSet.h"
#include "core/RunReport.h"
#include "core/StationMessage.h"
#include "productapi/CallCheckpoint.h"

#include <cstddef>
#include <optional>
#include <string>

namespace quarn {

// A package as the batch hands it to the phone.
struct HandedPackage {
    std::string path;
    std::size_t position = 0; // 1-based, as in the label
    std::size_t count = 0;
    bool last = false; // nothing more is handed out after it
};

class StationLink {
  public:
    virtual ~StationLink() = default;
    // The station's run id, which the phone's records carry.
    virtual const std::string& runId() const = 0;
    // The log number that the station claimed and holds for the phone.
    virtual const std::string& logNumber() const = 0;
    // The phone's log file is claimed.
    virtual void started(const std::string& logFile) = 0;
    // The phone, once connected, answered with this identity; the station
    // compares it with its other phones'. Returns why the phone is taken out
    // (it answers as another phone of the station does), or nothing.
    virtual std::string identityAnswered(const std::string& productType,
                                         const std::string& productId) = 0;
    // The next package; none when the station hands out nothing more.
    virtual std::optional<HandedPackage> nextPackage() = 0;
    // A text the phone's status line shows; any thread.
    virtual void status(const std::string& text, StatusColour colour) = 0;
    // A Product API call returned.
    virtual void alive() = 0;
    // A package ended; `line` is its run report record in JSON (for a JSON
    // report or the page), `csvRow` its row (for a CSV report); each empty
    // when not asked for.
    virtual void variantEnded(const VariantRecord& record, const std::string& line,
                              const std::string& csvRow) = 0;
    // A Product API call of the run starts, or returned; `made` is what the
    // phone holds of the run's changes at that moment. A change is set just
    // before the call that makes it and cleared just before the one that
    // undoes it: the station is told of it as it is set, and of its end
    // once the call that undid it has returned, so that a phone process
    // ended in any call leaves the station knowing what may be left.
    virtual void callStarting(const ApiCall& call, const PhoneChangeSet& made) = 0;
    virtual void callReturned(const PhoneChangeSet& made) = 0;
    // A warning of the run ("NAME (i/n) : WARNING: ...").
    virtual void warning(const std::string& text) = 0;
};

} // namespace quarn
