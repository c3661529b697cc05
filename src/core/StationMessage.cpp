#include "core/StationMessage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace quarn {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::pair<StationMessageKind, const char*>, 16> kKindNames{{
    {StationMessageKind::hello, "hello"},
    {StationMessageKind::ask, "ask"},
    {StationMessageKind::status, "status"},
    {StationMessageKind::alive, "alive"},
    {StationMessageKind::variant, "variant"},
    {StationMessageKind::left, "left"},
    {StationMessageKind::bye, "bye"},
    {StationMessageKind::changes, "changes"},
    {StationMessageKind::warning, "warning"},
    {StationMessageKind::call, "call"},
    {StationMessageKind::package, "package"},
    {StationMessageKind::none, "none"},
    {StationMessageKind::stop, "stop"},
    {StationMessageKind::stopAtOnce, "stop_at_once"},
    {StationMessageKind::identity, "identity"},
    {StationMessageKind::identityChecked, "identity_checked"},
}};

constexpr std::array<std::pair<StatusColour, const char*>, 3> kColourNames{{
    {StatusColour::normal, "normal"},
    {StatusColour::success, "success"},
    {StatusColour::error, "error"},
}};

// Each byte as the character of its number: valid UTF-8 whatever the bytes.
std::string bytesAsUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// The reverse; none when a character is above 0xFF or the text is no UTF-8.
std::optional<std::string> utf8AsBytes(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            bytes += text[i];
            continue;
        }
        if ((lead & 0xFE) != 0xC2 || i + 1 >= text.size())
            return std::nullopt;
        const auto next = static_cast<unsigned char>(text[++i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        bytes += static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F));
    }
    return bytes;
}

bool readText(const Json& object, const char* key, std::string& out) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return false;
    auto bytes = utf8AsBytes(found->get<std::string>());
    if (!bytes)
        return false;
    out = std::move(*bytes);
    return true;
}

bool readCount(const Json& object, const char* key, std::size_t& out) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_unsigned())
        return false;
    out = found->get<std::size_t>();
    return true;
}

bool readFlag(const Json& object, const char* key, bool& out) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        return false;
    out = found->get<bool>();
    return true;
}

bool readCode(const Json& object, std::optional<std::uint32_t>& out) {
    const auto found = object.find("code");
    if (found == object.end())
        return true;
    if (!found->is_number_unsigned() || found->get<std::uint64_t>() > 0xFFFFFFFFull)
        return false;
    out = found->get<std::uint32_t>();
    return true;
}

bool readColour(const Json& object, StatusColour& out) {
    const auto found = object.find("colour");
    if (found == object.end())
        return true;
    if (!found->is_string())
        return false;
    for (const auto& [colour, name] : kColourNames)
        if (*found == name) {
            out = colour;
            return true;
        }
    return false;
}

bool readChanges(const Json& object, PhoneChangeSet& out) {
    const auto found = object.find("changes");
    if (found == object.end() || !found->is_array())
        return false;
    std::vector<std::string> keys;
    for (const Json& key : *found) {
        if (!key.is_string())
            return false;
        keys.push_back(key.get<std::string>());
    }
    const std::optional<PhoneChangeSet> changes = PhoneChangeSet::fromKeys(keys);
    if (!changes)
        return false;
    out = *changes;
    return true;
}

// A field that only some messages carry: present means of the right type.
bool readOptionalText(const Json& object, const char* key, std::string& out) {
    return object.find(key) == object.end() || readText(object, key, out);
}

} // namespace

std::string stationMessageLine(const StationMessage& m) {
    Json line;
    for (const auto& [kind, name] : kKindNames)
        if (kind == m.kind)
            line["kind"] = name;
    switch (m.kind) {
    case StationMessageKind::hello:
    case StationMessageKind::warning:
    case StationMessageKind::call:
        line["text"] = bytesAsUtf8(m.text);
        break;
    case StationMessageKind::changes:
        line["changes"] = m.changes.keys();
        break;
    case StationMessageKind::status:
        line["text"] = bytesAsUtf8(m.text);
        for (const auto& [colour, name] : kColourNames)
            if (colour == m.colour && colour != StatusColour::normal)
                line["colour"] = name;
        break;
    case StationMessageKind::variant:
        line["position"] = m.position;
        line["succeeded"] = m.succeeded;
        if (m.code)
            line["code"] = *m.code;
        if (!m.text.empty())
            line["text"] = bytesAsUtf8(m.text);
        if (!m.record.empty())
            line["record"] = bytesAsUtf8(m.record);
        if (!m.csvRow.empty())
            line["csv_row"] = bytesAsUtf8(m.csvRow);
        break;
    case StationMessageKind::left:
    case StationMessageKind::bye:
        if (m.code)
            line["code"] = *m.code;
        if (!m.text.empty())
            line["text"] = bytesAsUtf8(m.text);
        break;
    case StationMessageKind::package:
        line["path"] = bytesAsUtf8(m.path);
        line["position"] = m.position;
        line["count"] = m.count;
        line["last"] = m.last;
        break;
    case StationMessageKind::stop:
    case StationMessageKind::stopAtOnce:
    case StationMessageKind::identityChecked:
        if (!m.text.empty())
            line["text"] = bytesAsUtf8(m.text);
        break;
    case StationMessageKind::identity:
        line["product_type"] = bytesAsUtf8(m.productType);
        line["product_id"] = bytesAsUtf8(m.productId);
        break;
    case StationMessageKind::ask:
    case StationMessageKind::alive:
    case StationMessageKind::none:
        break;
    }
    return line.dump();
}

std::optional<StationMessage> parseStationMessage(const std::string& line) {
    const Json object = Json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;
    const auto kindField = object.find("kind");
    if (kindField == object.end() || !kindField->is_string())
        return std::nullopt;
    StationMessage m;
    bool known = false;
    for (const auto& [kind, name] : kKindNames)
        if (*kindField == name) {
            m.kind = kind;
            known = true;
        }
    if (!known)
        return std::nullopt;

    bool valid = true;
    switch (m.kind) {
    case StationMessageKind::hello:
    case StationMessageKind::warning:
    case StationMessageKind::call:
        valid = readText(object, "text", m.text);
        break;
    case StationMessageKind::changes:
        valid = readChanges(object, m.changes);
        break;
    case StationMessageKind::status:
        valid = readText(object, "text", m.text) && readColour(object, m.colour);
        break;
    case StationMessageKind::variant:
        valid = readCount(object, "position", m.position) &&
                readFlag(object, "succeeded", m.succeeded) && readCode(object, m.code) &&
                readOptionalText(object, "text", m.text) &&
                readOptionalText(object, "record", m.record) &&
                readOptionalText(object, "csv_row", m.csvRow);
        break;
    case StationMessageKind::left:
    case StationMessageKind::bye:
        valid = readCode(object, m.code) && readOptionalText(object, "text", m.text);
        break;
    case StationMessageKind::package:
        valid = readText(object, "path", m.path) && readCount(object, "position", m.position) &&
                readCount(object, "count", m.count) && readFlag(object, "last", m.last) &&
                m.position >= 1 && m.position <= m.count;
        break;
    case StationMessageKind::stop:
    case StationMessageKind::stopAtOnce:
    case StationMessageKind::identityChecked:
        valid = readOptionalText(object, "text", m.text);
        break;
    case StationMessageKind::identity:
        valid = readText(object, "product_type", m.productType) &&
                readText(object, "product_id", m.productId);
        break;
    case StationMessageKind::ask:
    case StationMessageKind::alive:
    case StationMessageKind::none:
        break;
    }
    if (!valid)
        return std::nullopt;
    return m;
}

std::string statusStep(const std::string& text) {
    if (text.empty() || text.back() != ')')
        return text;
    const std::size_t labelEnd = text.rfind(" : ");
    const std::size_t open = text.rfind(" (");
    // Only a step after the label has progress: "NAME (i/n)" itself stays.
    if (labelEnd == std::string::npos || open == std::string::npos || open < labelEnd + 3)
        return text;
    return text.substr(0, open);
}

std::optional<std::string> variantLineWithPhone(const std::string& line, std::size_t number,
                                                const std::string& connectionUtf8,
                                                const std::string& logFileUtf8) {
    Json record = Json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object())
        return std::nullopt;
    Json phone;
    phone["number"] = number;
    phone["connection"] = connectionUtf8;
    phone["log_file"] = logFileUtf8;
    record["phone"] = std::move(phone);
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string stationLinkText(const StationLinkArgument& link) {
    return link.pipeName + "|" + std::to_string(link.number) + "|" + link.runId + "|" +
           link.logNumber;
}

std::optional<StationLinkArgument> parseStationLink(const std::string& text) {
    const std::size_t first = text.find('|');
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t second = text.find('|', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    const std::size_t third = text.find('|', second + 1);
    if (third == std::string::npos)
        return std::nullopt;
    StationLinkArgument link;
    link.pipeName = text.substr(0, first);
    const std::string number = text.substr(first + 1, second - first - 1);
    link.runId = text.substr(second + 1, third - second - 1);
    link.logNumber = text.substr(third + 1);
    if (link.pipeName.empty() || link.runId.empty() || number.empty() || number.size() > 6 ||
        number.find_first_not_of("0123456789") != std::string::npos || link.logNumber.size() != 2 ||
        link.logNumber.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    link.number = std::stoul(number);
    if (link.number == 0)
        return std::nullopt;
    return link;
}

std::string putBackOrderText(const PutBackOrder& order) {
    std::string changes;
    for (const std::string& key : order.changes.keys())
        changes += (changes.empty() ? "" : ",") + key;
    return order.pipeName + "|" + changes + "|" + std::to_string(order.onlineTimeoutMs) + "|" +
           order.logFile + "|" + order.productApiPath + "|" + order.connection;
}

std::optional<PutBackOrder> parsePutBackOrder(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Five fields end in "|"; the rest is the connection string.
    for (int i = 0; i < 5; ++i) {
        const std::size_t end = text.find('|', start);
        if (end == std::string::npos)
            return std::nullopt;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    PutBackOrder order;
    order.pipeName = fields[0];
    std::vector<std::string> keys;
    for (std::size_t at = 0; !fields[1].empty() && at <= fields[1].size();) {
        const std::size_t comma = std::min(fields[1].find(',', at), fields[1].size());
        keys.push_back(fields[1].substr(at, comma - at));
        at = comma + 1;
    }
    const std::optional<PhoneChangeSet> changes = PhoneChangeSet::fromKeys(keys);
    const std::string& timeout = fields[2];
    order.logFile = fields[3];
    order.productApiPath = fields[4];
    order.connection = text.substr(start);
    if (!changes || changes->empty() || order.pipeName.empty() || order.logFile.empty() ||
        order.connection.empty() || timeout.empty() || timeout.size() > 9 ||
        timeout.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    order.changes = *changes;
    order.onlineTimeoutMs = std::stoi(timeout);
    return order;
}

} // namespace quarn
