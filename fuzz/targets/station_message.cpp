// A line from a station's pipe: parsed as a message, or refused; a message
// that was accepted reads back the same once written again. The same text as
// the argument of a station's hidden switches.

#include "core/StationMessage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::optional<StationMessage> message = parseStationMessage(line);
    (void)statusStep(line);
    (void)parseStationLink(line);
    if (const std::optional<PutBackOrder> order = parsePutBackOrder(line)) {
        const std::optional<PutBackOrder> back = parsePutBackOrder(putBackOrderText(*order));
        if (!back || back->connection != order->connection || back->changes != order->changes ||
            back->logFile != order->logFile || back->onlineTimeoutMs != order->onlineTimeoutMs)
            std::abort();
    }
    if (!message)
        return 0;
    const std::string written = stationMessageLine(*message);
    if (written.find('\n') != std::string::npos)
        std::abort();
    const std::optional<StationMessage> again = parseStationMessage(written);
    if (!again || again->kind != message->kind || again->text != message->text ||
        again->path != message->path || again->record != message->record ||
        again->code != message->code || again->changes != message->changes)
        std::abort();
    return 0;
}
