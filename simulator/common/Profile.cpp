/*
 * Turns profile text into a Profile and answers lookups on it. fromEnvironment reads the file and
 * hands its text to parse, which splits it into lines and passes each pair to addLine. addLine
 * sorts by the key's prefix: failure rules, holds, delays and phone keys go to containers of their
 * own, and the remaining keys go to values_ as text. The first bad line sets error_ and ends the
 * parsing, with the lines before it kept. The lookups read only values_, converting the text at
 * each call.
 */
#include "common/Profile.h"

#include "common/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace sim {

namespace {

// Plain keys; "info.", "setting.", "verification.", "fail." and "hold." keys are handled apart.
const std::set<std::string> kKnownKeys = {
    "imei",
    "product_type",
    "product_id",
    "first_scheme",
    "second_scheme",
    "mode",
    "online",
    "certified",
    "release_name",
    "release_version",
    "offer_release_info",
    "offer_product",
    "load_returns_root",
    "reply_status",
    "spr_rd_status",
    "boot_time_ms",
    "first_scheme_value",
    "second_scheme_value",
    "offer_flash_file_list",
    "offer_product_security",
    "empty_node_lists",
    "accept_empty_certificate",
    "events_on_calling_thread",
    "late_events",
    "journal",
};

// What the real Product API refuses; each is enforced unless "strict.NAME = false".
const std::set<std::string> kStrictRules = {
    "flasher_needs_connection", "connection_states",   "unload_with_live_objects",
    "certificate_mode",         "set_mode_offline",    "constants",
    "object_origins",           "flash_session_owner",
};

// Families of keys whose tail is free: the part after the prefix is not checked against a list, so
// a misspelt tail is stored without an error.
const std::vector<std::string> kPrefixes = {"info.",      "setting.",    "verification.",
                                            "null_text.", "product_id.", "product_type."};

// compare stops at the end of s, so a text shorter than the prefix is simply unequal.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// An empty text, a sign or a blank gives false, so the atol calls behind this test see digits
// only.
bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// Folds the value into a signed 32-bit number, so that an HRESULT can be written either way:
// "0x80004005" reads as 2147500037 and becomes -2147467259, and decimal 4294967295 becomes -1.
std::optional<long> parseNumber(const std::string& text) {
    std::string t = trim(text);
    if (t.empty())
        return std::nullopt;
    // strtoll and strtoull set errno on failure but do not clear it on success, so a value left
    // from earlier would reject a good number.
    errno = 0;
    char* end = nullptr;
    long long v = 0;
    if (startsWith(t, "0x") || startsWith(t, "0X"))
        v = static_cast<long long>(std::strtoull(t.c_str() + 2, &end, 16));
    else
        v = std::strtoll(t.c_str(), &end, 10);
    // Text left over after the digits, as in "12x", makes the whole number malformed. Decimal
    // 4294967296 is one too large and is refused.
    if (errno || *end || end == t.c_str() || v > 0xFFFFFFFFLL || v < -0x80000000LL)
        return std::nullopt;
    return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(v)));
}

// The first blank separates code from description. Without a blank, find_first_of gives npos,
// substr takes the whole text, and the description stays absent. A code of zero or above is
// refused, because only a negative HRESULT means failure.
std::optional<Failure> parseFailure(const std::string& value) {
    std::string t = trim(value);
    size_t blank = t.find_first_of(" \t");
    std::optional<long> code = parseNumber(t.substr(0, blank));
    if (!code || *code >= 0)
        return std::nullopt;
    Failure f{static_cast<HRESULT>(*code), std::nullopt};
    if (blank != std::string::npos)
        f.description = trim(t.substr(blank));
    return f;
}

Profile Profile::parse(const std::string& text) {
    Profile p;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the file.
        ++lineNumber;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        // Only the first '=' separates, so a value may contain further ones.
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            p.error_ = "line " + std::to_string(lineNumber) + ": no '='";
            break;
        }
        p.addLine(trim(t.substr(0, eq)), trim(t.substr(eq + 1)), lineNumber);
        if (!p.error_.empty())
            break;
    }
    return p;
}

// Stores one pair or sets error_. In the maps a repeated key replaces the earlier value, while
// operation rules are appended in the order of the file.
void Profile::addLine(const std::string& key, const std::string& value, int lineNumber) {
    std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (startsWith(key, "fail.")) {
        std::optional<Failure> failure = parseFailure(value);
        if (!failure) {
            error_ = where + "a failure needs a negative HRESULT first: " + value;
            return;
        }
        // The last dot splits off a possible call number. "fail.op.3" gives head "op" and tail
        // "3", a rule for the third operation overall; "fail.A.B.2" gives head "A.B" and call 2;
        // "fail.A.B" has no digits at its end and is kept whole with call 0, meaning every call.
        std::string rule = key.substr(5);
        size_t dot = rule.rfind('.');
        std::string tail = dot == std::string::npos ? "" : rule.substr(dot + 1);
        std::string head = dot == std::string::npos ? rule : rule.substr(0, dot);
        if ((head == "op" || head == "from") && allDigits(tail)) {
            long n = std::atol(tail.c_str());
            if (head == "op")
                nthRules_[n] = *failure;
            else
                fromRule_ = std::make_pair(n, *failure);
        } else if (allDigits(tail) && head.find('.') != std::string::npos) {
            operationRules_.push_back({head, std::atol(tail.c_str()), *failure});
        } else if (rule.find('.') != std::string::npos) {
            operationRules_.push_back({rule, 0, *failure});
        } else {
            error_ = where + "unknown failure rule: " + key;
        }
        return;
    }
    if (startsWith(key, "hold.")) {
        const std::string rule = key.substr(5);
        const size_t dot = rule.rfind('.');
        const std::string head = dot == std::string::npos ? "" : rule.substr(0, dot);
        const std::string n = dot == std::string::npos ? "" : rule.substr(dot + 1);
        // Unlike a failure rule, a hold has no form for every call, so the number is required.
        if (!allDigits(n) || head.empty() || value.empty()) {
            error_ = where + "a hold needs an operation, a number and a file path: " + key;
            return;
        }
        if (head == "op")
            holds_[std::atol(n.c_str())] = value;
        else
            namedHolds_[{head, std::atol(n.c_str())}] = value;
        return;
    }
    if (startsWith(key, "delay.")) {
        addDelay(key, value, where);
        return;
    }
    // addPhoneLine tries the inner key on a scratch Profile through this same method, so a bad
    // phone key is reported at parsing although it takes effect only in forPhone.
    if (startsWith(key, "device.") || startsWith(key, "serial.")) {
        addPhoneLine(key, value, lineNumber);
        return;
    }
    if (startsWith(key, "strict.")) {
        if (!kStrictRules.count(key.substr(7))) {
            error_ = where + "unknown strict rule: " + key;
            return;
        }
        if (value != "true" && value != "false") {
            error_ = where + key + " needs true or false: " + value;
            return;
        }
        // Kept under the full key, which strict() builds again for its lookup.
        values_[key] = value;
        return;
    }
    bool known = kKnownKeys.count(key) > 0 ||
                 std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](const std::string& prefix) {
                     // The size test refuses a bare prefix such as "info." with nothing after it.
                     return startsWith(key, prefix) && key.size() > prefix.size();
                 });
    if (!known) {
        error_ = where + "unknown key: " + key;
        return;
    }
    // Checked while the line number is known; number() would otherwise turn a malformed value
    // silently into the caller's fallback.
    static const std::set<std::string> numeric = {
        "mode",         "certified",          "reply_status",
        "boot_time_ms", "first_scheme_value", "second_scheme_value"};
    static const std::set<std::string> flags = {"first_scheme",
                                                "second_scheme",
                                                "online",
                                                "offer_release_info",
                                                "offer_product",
                                                "load_returns_root",
                                                "offer_flash_file_list",
                                                "offer_product_security",
                                                "empty_node_lists",
                                                "accept_empty_certificate",
                                                "events_on_calling_thread",
                                                "late_events"};
    if (startsWith(key, "null_text.") && value != "true" && value != "false") {
        error_ = where + key + " needs true or false: " + value;
        return;
    }
    if (numeric.count(key) && !parseNumber(value)) {
        error_ = where + key + " needs a number: " + value;
        return;
    }
    // flag() reads any other text as false, so a typo such as "ture" has to be stopped here.
    if (flags.count(key) && value != "true" && value != "false" && value != "1" && value != "0") {
        error_ = where + key + " needs true or false: " + value;
        return;
    }
    if (key == "journal" && value.empty()) {
        error_ = where + "journal needs a file path";
        return;
    }
    values_[key] = value;
}

void Profile::addDelay(const std::string& key, const std::string& value, const std::string& where) {
    // "delay.Interface.Method" or "delay.Interface.Method.K".
    std::string operation = key.substr(6);
    long call = 0;
    const size_t dot = operation.rfind('.');
    // A numeric tail is cut off as the call number: "A.B.2" leaves "A.B" and 2. The operation must
    // still contain a dot afterwards, so "delay.Load.2" is refused.
    if (dot != std::string::npos && allDigits(operation.substr(dot + 1))) {
        call = std::atol(operation.c_str() + dot + 1);
        operation.resize(dot);
    }
    const std::optional<long> ms = parseNumber(value);
    if (operation.find('.') == std::string::npos || call < 0 || !ms || *ms < 0) {
        error_ = where + "a delay needs an operation and a number of milliseconds: " + key + " = " +
                 value;
        return;
    }
    delays_[{operation, call}] = *ms;
}

Profile Profile::fromEnvironment() {
    std::wstring path = environment(L"PRODUCTAPI_SIM_PROFILE");
    if (path.empty())
        return {};
    // Binary mode keeps the carriage returns of Windows line ends; parse trims them away.
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file) {
        Profile p;
        p.error_ = "cannot read the profile " + utf8(path);
        return p;
    }
    std::ostringstream content;
    content << file.rdbuf();
    Profile p = parse(content.str());
    if (!p.error_.empty())
        p.error_ = utf8(path) + " " + p.error_;
    return p;
}

// A key that is present with an empty value gives the empty text, not the fallback.
std::string Profile::text(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

long Profile::number(const std::string& key, long fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    return parseNumber(it->second).value_or(fallback);
}

// The fallback serves a missing key only.
bool Profile::flag(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    return it->second == "true" || it->second == "1";
}

bool Profile::strict(const std::string& rule) const {
    return flag("strict." + rule, true);
}

bool Profile::nullText(const std::string& operation) const {
    return flag("null_text." + operation, false);
}

// Searches values_ alone, so failure rules, holds, delays and phone keys cannot be found this way.
std::map<std::string, std::string> Profile::withPrefix(const std::string& prefix) const {
    std::map<std::string, std::string> result;
    for (const auto& [key, value] : values_)
        if (startsWith(key, prefix))
            result[key.substr(prefix.size())] = value;
    return result;
}

} // namespace sim
