/*
 * Reduces the different spellings of a connection string to one name, then hashes that name for
 * the claim object. Both callers' comparisons rest on phoneName, so a change to its steps changes
 * which strings count as one phone.
 */
#include "core/PhoneName.h"

#include "core/Options.h"
#include "core/Sha256.h"

#include <algorithm>
#include <vector>

namespace quarn {

namespace {

// The fields of a connection string: what stands between blanks and tabs.
std::vector<std::string> fieldsOf(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            return fields;
        // The last field has no blank after it: find_first_of then gives npos, which min turns
        // into the text's length.
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        fields.push_back(text.substr(at, end - at));
        at = end;
    }
}

// An index is a number: "DEVICE_INDEX:007" is device 7.
std::string withoutLeadingZeros(const std::string& field) {
    const std::string index = "DEVICE_INDEX:";
    if (!field.starts_with(index) || field.size() == index.size() ||
        field.find_first_not_of("0123456789", index.size()) != std::string::npos)
        return field;
    // An index of zeros only keeps one, so "DEVICE_INDEX:000" becomes "DEVICE_INDEX:0".
    const std::size_t digits = field.find_first_not_of('0', index.size());
    return index + (digits == std::string::npos ? "0" : field.substr(digits));
}

} // namespace

std::string phoneName(const std::string& connection) {
    std::vector<std::string> fields = fieldsOf(normalizeConnectionString(connection));
    // Blanks before the bus ("-c \" usb\"") stand after the "BUS_NAME:" put in front.
    if (fields.size() > 1 && fields[0] == "BUS_NAME:") {
        fields[0] += fields[1];
        fields.erase(fields.begin() + 1);
    }
    // Must come before the steps below, as begin() + 1 is not valid on an empty vector.
    if (fields.empty())
        return std::string();
    std::transform(fields.begin() + 1, fields.end(), fields.begin() + 1, withoutLeadingZeros);
    // Zeros are stripped before sorting, and sorting precedes unique, which drops only neighbours:
    // "DEVICE_INDEX:02" and "DEVICE_INDEX:2" end as one field. The bus stays first, outside the
    // sorted range.
    std::sort(fields.begin() + 1, fields.end());
    fields.erase(std::unique(fields.begin() + 1, fields.end()), fields.end());
    std::string name;
    for (const std::string& field : fields)
        name += (name.empty() ? "" : " ") + field;
    return name;
}

std::string phoneClaimObjectName(const std::string& connection) {
    Sha256 digest;
    digest.update(phoneName(connection));
    return "Global\\quarn.phone." + digest.hexDigest();
}

} // namespace quarn
