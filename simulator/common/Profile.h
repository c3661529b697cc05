#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// How an operation fails: the HRESULT, and the error description. Without a
// description the operation fails without error information.
struct Failure {
    HRESULT code = E_FAIL;
    std::optional<std::string> description;
};

// A failure rule: fail the operation named `operation` on every call (call 0)
// or on its `call`-th call.
struct OperationRule {
    std::string operation;
    long call = 0;
    Failure failure;
};

// The simulated phone's profile: `key = value` lines, `#` comment lines.
// Keys and their meaning are listed in simulator/README.md.
class Profile {
  public:
    // The healthy default phone.
    Profile() = default;
    static Profile parse(const std::string& text);
    // The file named by PRODUCTAPI_SIM_PROFILE, or the default when the variable is unset.
    static Profile fromEnvironment();

    // A problem in the profile (unknown key, bad value, unreadable file); empty when fine.
    const std::string& error() const { return error_; }

    std::string text(const std::string& key, const std::string& fallback) const;
    long number(const std::string& key, long fallback) const;
    bool flag(const std::string& key, bool fallback) const;
    // Whether the strict rule `rule` holds ("strict.RULE", on unless set to false).
    bool strict(const std::string& rule) const;
    // Whether the text result of `operation` is to be an absent (null) text.
    bool nullText(const std::string& operation) const;
    // Keys under a prefix ("setting." etc.), the prefix removed, with their values.
    std::map<std::string, std::string> withPrefix(const std::string& prefix) const;

    const std::vector<OperationRule>& operationRules() const { return operationRules_; }
    // Rules counted over all operations: the N-th one, and every one from the N-th on.
    const std::map<long, Failure>& nthRules() const { return nthRules_; }
    const std::optional<std::pair<long, Failure>>& fromRule() const { return fromRule_; }
    // "hold.op.N = PATH": the N-th operation waits, before it does anything,
    // while the file PATH that it creates exists; "hold.Interface.Method.K"
    // the K-th call of that operation.
    const std::map<long, std::string>& holds() const { return holds_; }
    const std::map<std::pair<std::string, long>, std::string>& namedHolds() const {
        return namedHolds_;
    }

  private:
    void addLine(const std::string& key, const std::string& value, int lineNumber);

    std::map<std::string, std::string> values_;
    std::vector<OperationRule> operationRules_;
    std::map<long, Failure> nthRules_;
    std::optional<std::pair<long, Failure>> fromRule_;
    std::map<long, std::string> holds_;
    std::map<std::pair<std::string, long>, std::string> namedHolds_;
    std::string error_;
};

// "0x80004005 Some text" or "-2147467259" → the failure; nullopt when the code is malformed.
std::optional<Failure> parseFailure(const std::string& value);
// A decimal or 0x-hexadecimal integer (32-bit, hexadecimal may use the sign bit).
std::optional<long> parseNumber(const std::string& text);

} // namespace sim
