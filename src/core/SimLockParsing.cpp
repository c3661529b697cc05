#include "core/SimLockParsing.h"

#include <algorithm>
#include <unordered_map>

namespace quarn {

std::optional<std::string> findKeyValue(std::string_view text, std::string_view marker,
                                        std::string_view key) {
    const std::size_t markerAt = text.find(marker);
    if (markerAt == std::string_view::npos)
        return std::nullopt;
    const std::string pattern = std::string(key) + "=";
    for (std::size_t at = text.find(pattern, markerAt); at != std::string_view::npos;
         at = text.find(pattern, at + 1)) {
        // Only a key at the start of a line counts.
        if (at == 0 || text[at - 1] != '\n')
            continue;
        const std::size_t valueAt = at + pattern.size();
        const std::size_t lineEnd = text.find('\n', valueAt);
        return std::string(text.substr(valueAt, lineEnd == std::string_view::npos
                                                    ? std::string_view::npos
                                                    : lineEnd - valueAt));
    }
    return std::nullopt;
}

std::int32_t decimalToSigned16(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Only the low 16 bits are kept, so the value is accumulated modulo 2^16
    // and a long digit string cannot overflow.
    std::uint16_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

namespace {

// The value of every key, as findKeyValue gives it, from one pass over the
// lines after the marker: a file of many program data parts is read in time
// that grows with its length, not with its length times its parts.
class KeyValues {
  public:
    KeyValues(std::string_view text, std::string_view marker) {
        const std::size_t markerAt = text.find(marker);
        if (markerAt == std::string_view::npos)
            return;
        // Lines that start at or after the marker; a line starts at the
        // beginning of the text or after an LF.
        std::size_t at = markerAt;
        if (at != 0 && text[at - 1] != '\n')
            at = nextLine(text, at);
        while (at < text.size()) {
            const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
            const std::size_t equals = text.find('=', at);
            if (equals < lineEnd)
                values_.try_emplace(text.substr(at, equals - at),
                                    text.substr(equals + 1, lineEnd - equals - 1));
            at = lineEnd + 1;
        }
    }

    std::optional<std::string> find(std::string_view key) const {
        const auto found = values_.find(key);
        if (found == values_.end())
            return std::nullopt;
        return std::string(found->second);
    }

  private:
    static std::size_t nextLine(std::string_view text, std::size_t at) {
        const std::size_t lineEnd = text.find('\n', at);
        return lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    }

    std::unordered_map<std::string_view, std::string_view> values_;
};

} // namespace

SimLockRecord parseSimLockText(std::string_view text, std::string_view marker) {
    const KeyValues keys(text, marker);
    auto value = [&](std::string_view key) { return keys.find(key).value_or(std::string()); };
    SimLockRecord record;
    SimLockFields& f = record.fields;
    f.dongle = value("DONGLE");
    f.imei = value("IMEI");
    f.esn = value("ESN");
    f.meid = value("MEID");
    f.productCode = value("PRODUCTCODE");
    // Parts 1, 2, ... until the first one that is missing or empty.
    for (int part = 1;; ++part) {
        const std::string data = value("PROG_DATA_" + std::to_string(part));
        if (data.empty())
            break;
        f.progData += data;
    }
    if (auto kaloPlus = keys.find("KALOPLUS"))
        record.kaloPlus = decimalToSigned16(*kaloPlus);
    if (auto checksum = keys.find("CHECKSUM"))
        record.checksum = decimalToSigned16(*checksum);
    return record;
}

} // namespace quarn
