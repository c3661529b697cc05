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
    // "delay.Interface.Method = MS": every call of that operation takes MS on
    // the phone before it does anything; "delay.Interface.Method.K" only its
    // K-th call (key call 0 stands for every call).
    const std::map<std::pair<std::string, long>, long>& delays() const { return delays_; }

    // Whether the profile has keys of its own for some phones ("device.N.KEY",
    // "serial.S.KEY").
    bool hasPhones() const { return !phoneLines_.empty(); }
    // This profile with the keys of the phone that `connection` names (its
    // DEVICE_INDEX and SERIAL_NUM) laid over it; a serial number's keys win
    // over a device index's.
    Profile forPhone(const std::string& connection) const;
    // The phone whose keys are in effect ("DEVICE_INDEX:2"), empty for none.
    const std::string& phone() const { return phone_; }

  private:
    // A key that holds for one phone only: the connection string's FIELD:VALUE
    // that selects the phone, and the key as it would stand alone.
    struct PhoneLine {
        std::string field;
        std::string value;
        std::string key;
        std::string keyValue;
        int lineNumber;
    };

    void addLine(const std::string& key, const std::string& value, int lineNumber);
    void addPhoneLine(const std::string& key, const std::string& value, int lineNumber);
    void addDelay(const std::string& key, const std::string& value, const std::string& where);
    // Lays `phone`'s keys over this profile's: its values and rules win.
    void layOver(const Profile& phone);

    std::map<std::string, std::string> values_;
    std::vector<OperationRule> operationRules_;
    std::map<long, Failure> nthRules_;
    std::optional<std::pair<long, Failure>> fromRule_;
    std::map<long, std::string> holds_;
    std::map<std::pair<std::string, long>, std::string> namedHolds_;
    std::map<std::pair<std::string, long>, long> delays_;
    std::vector<PhoneLine> phoneLines_;
    std::string phone_;
    std::string error_;
};

// "0x80004005 Some text" or "-2147467259" → the failure; nullopt when the code is malformed.
std::optional<Failure> parseFailure(const std::string& value);
// A decimal or 0x-hexadecimal integer (32-bit, hexadecimal may use the sign bit).
std::optional<long> parseNumber(const std::string& text);

} // namespace sim
