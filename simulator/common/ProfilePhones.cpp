// Several phones in one profile: "device.N.KEY" and "serial.S.KEY" hold for
// the phone whose connection string names DEVICE_INDEX:N or SERIAL_NUM:S.

#include "common/Profile.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace sim {

namespace {

// Read before any connection is open, so a phone cannot have its own.
const std::set<std::string> kBeforeConnection = {
    "release_name", "release_version", "offer_product", "offer_release_info", "load_returns_root",
};

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool namesPhone(const std::string& key) {
    return key.starts_with("device.") || key.starts_with("serial.");
}

// The value of FIELD:VALUE among the blank-separated parts of a connection
// string, in upper case; empty when it is not there.
std::string connectionField(const std::string& connection, const std::string& field) {
    std::istringstream parts(connection);
    for (std::string part; parts >> part;)
        if (const std::string p = upper(part); p.starts_with(field + ":"))
            return p.substr(field.size() + 1);
    return {};
}

} // namespace

void Profile::addPhoneLine(const std::string& key, const std::string& value, int lineNumber) {
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    const size_t first = key.find('.');
    const size_t second = key.find('.', first + 1);
    if (second == std::string::npos || second == first + 1 || second + 1 == key.size()) {
        error_ = where + "a phone's key needs the phone and the key: " + key;
        return;
    }
    const std::string inner = key.substr(second + 1);
    if (namesPhone(inner) || kBeforeConnection.count(inner)) {
        error_ = where + inner + " cannot differ between phones: " + key;
        return;
    }
    // The key must be good on its own.
    Profile check;
    check.addLine(inner, value, lineNumber);
    if (!check.error_.empty()) {
        error_ = check.error_;
        return;
    }
    phoneLines_.push_back({key.starts_with("device.") ? "DEVICE_INDEX" : "SERIAL_NUM",
                           upper(key.substr(first + 1, second - first - 1)), inner, value,
                           lineNumber});
}

void Profile::layOver(const Profile& phone) {
    for (const auto& [key, value] : phone.values_)
        values_[key] = value;
    // The first matching rule fails a call: the phone's come first.
    operationRules_.insert(operationRules_.begin(), phone.operationRules_.begin(),
                           phone.operationRules_.end());
    for (const auto& [n, failure] : phone.nthRules_)
        nthRules_[n] = failure;
    if (phone.fromRule_)
        fromRule_ = phone.fromRule_;
    for (const auto& [n, path] : phone.holds_)
        holds_[n] = path;
    for (const auto& [call, path] : phone.namedHolds_)
        namedHolds_[call] = path;
    for (const auto& [call, ms] : phone.delays_)
        delays_[call] = ms;
}

Profile Profile::forPhone(const std::string& connection) const {
    Profile result = *this;
    result.phone_.clear();
    for (const std::string field : {"DEVICE_INDEX", "SERIAL_NUM"}) {
        const std::string value = connectionField(connection, field);
        if (value.empty())
            continue;
        Profile phone;
        bool named = false;
        for (const PhoneLine& line : phoneLines_)
            if (line.field == field && line.value == value) {
                phone.addLine(line.key, line.keyValue, line.lineNumber);
                named = true;
            }
        if (!named)
            continue;
        result.layOver(phone);
        result.phone_ += (result.phone_.empty() ? "" : " ") + field + ":" + value;
    }
    return result;
}

} // namespace sim
