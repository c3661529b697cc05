// A line from a station's pipe: parsed as a message, or refused; a message
// that was accepted reads back the same once written again.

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
    if (!message)
        return 0;
    const std::string written = stationMessageLine(*message);
    if (written.find('\n') != std::string::npos)
        std::abort();
    const std::optional<StationMessage> again = parseStationMessage(written);
    if (!again || again->kind != message->kind || again->text != message->text ||
        again->path != message->path || again->record != message->record ||
        again->code != message->code)
        std::abort();
    return 0;
}
