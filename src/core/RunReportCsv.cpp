// The CSV form of the run report, for people who open it in a spreadsheet:
// one row per package with the run's identity repeated in every row, so that
// a row read on its own still says where and by whom the package was used.

#include "core/HexCode.h"
#include "core/RunReport.h"

#include <array>
#include <string_view>

namespace quarn {

namespace {

// Names and values are matched by position alone, so a new column needs the count raised and an
// entry at the same place here and in csvRow. A value left out there still compiles: the later
// ones move up and the last field stays empty.
constexpr std::array<std::string_view, 23> kColumns = {"run_id",
                                                       "station",
                                                       "operator",
                                                       "mode",
                                                       "time",
                                                       "package",
                                                       "position",
                                                       "count",
                                                       "result",
                                                       "failed_step",
                                                       "error_code",
                                                       "error_text",
                                                       "product_type",
                                                       "product_id",
                                                       "imei",
                                                       "identity_error",
                                                       "flash_attempts",
                                                       "duration_ms",
                                                       "spr_file",
                                                       "vpl_sha256",
                                                       "configuration_sha256",
                                                       "flash_file_count",
                                                       "flash_bytes"};

// For texts that go out unconverted, such as the hex digests. An absent value and an empty one
// look the same in the row.
std::string optionalText(const std::optional<std::string>& text) {
    return text ? *text : "";
}

// Tests whether a number is there, not its value: 0 is written as "0", an absent one as an empty
// field.
template <typename Number>
std::string optionalNumber(const std::optional<Number>& number) {
    return number ? std::to_string(*number) : "";
}

} // namespace

std::string csvField(const std::string& text) {
    // A plain field goes out unchanged. One such as 5" case, black becomes "5"" case, black", so
    // its comma does not split the row.
    if (text.find_first_of("\",\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string RunReportLines::csvHeader() {
    std::string header;
    for (const std::string_view column : kColumns)
        header += (header.empty() ? "" : ",") + std::string(column);
    return header;
}

std::string RunReportLines::csvRow(const VariantRecord& r) const {
    // For optional texts in the ANSI code page; the conversion is called only when there is a
    // value.
    auto text = [&](const std::optional<std::string>& value) {
        return value ? toUtf8_(*value) : std::string();
    };
    // The values stand in the order of kColumns. Station and operator are UTF-8 already and skip
    // the conversion.
    const std::array<std::string, kColumns.size()> fields = {
        run_.runId,
        run_.station,
        run_.operatorName,
        run_.checkOnly ? "check" : "run",
        isoTime(r.time),
        toUtf8_(r.package),
        std::to_string(r.position),
        std::to_string(r.count),
        r.succeeded ? "done" : "failed",
        failedStepName(r),
        r.failure ? hexCode8(r.failure->code) : "",
        r.failure ? toUtf8_(r.failure->text) : "",
        text(r.productType),
        text(r.productId),
        text(r.imei),
        text(r.identityError),
        std::to_string(r.flashAttempts),
        std::to_string(r.durationMs),
        text(r.sprFile),
        optionalText(r.vplSha256),
        optionalText(r.configurationSha256),
        optionalNumber(r.flashFileCount),
        optionalNumber(r.flashBytes)};
    std::string row;
    // The comma depends on the index and not on whether the row is still empty: with an empty
    // first field such a test would drop the comma and shift every later value one column to the
    // left. Quoting is done here for every field, so the values above are put in raw.
    for (std::size_t i = 0; i < fields.size(); ++i)
        row += (i == 0 ? "" : ",") + csvField(fields[i]);
    return row;
}

} // namespace quarn
