/*
 * Turns instants, durations and numbers into the short texts of the run's page. An instant is
 * milliseconds counted from 1970; the zone offset is added first, then floor division splits the
 * sum into a day and a second of that day. dateTimeText takes its date from civilFromDays and its
 * time from clockTime, so both must shift by the same offset.
 */
#include "core/PageText.h"

#include <cmath>
#include <cstdio>

namespace quarn {

namespace {

// Floor division: instants before 1970 fall into the day before.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // C++ division cuts toward zero, so an inexact negative quotient needs one less: -1 / 86400000
    // gives 0 and becomes -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// The date of a day counted from 1970-01-01.
Civil civilFromDays(std::int64_t days) {
    // Counts from 0000-03-01 instead, so that the leap day ends its year. 1970-01-01 becomes day
    // 719468: era 4, day 135080 of that era.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. For 1970-01-01, yearOfEra 369 and dayOfYear 306 give mp 10, so
    // day 1 of month 1; January and February belong to the next calendar year: 369 + 1600 + 1 =
    // 1970.
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

} // namespace

std::string clockTime(std::int64_t instantMs, int offsetMinutes, bool withSeconds) {
    const std::int64_t local = instantMs + offsetMinutes * 60000LL;
    // Stays within 0 to 86399 before 1970 too: -1 ms gives -1 + 86400 = 86399, which is 23:59:59.
    const std::int64_t secondOfDay = floorDiv(local, 1000) - floorDiv(local, 86400000) * 86400;
    char text[16];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(secondOfDay / 3600),
                      static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    else
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(secondOfDay / 3600),
                      static_cast<int>(secondOfDay / 60 % 60));
    return text;
}

std::string dateTimeText(const PageTime& time) {
    const std::int64_t local = time.instantMs + time.offsetMinutes * 60000LL;
    const Civil date = civilFromDays(floorDiv(local, 86400000));
    // The sign is printed on its own, since -30 / 60 is 0 and would lose it: -30 gives "-00:30".
    const int offset = std::abs(time.offsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %s %c%02d:%02d",
                  static_cast<long long>(date.year), date.month, date.day,
                  clockTime(time.instantMs, time.offsetMinutes, true).c_str(),
                  time.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string durationText(std::int64_t ms) {
    char text[48];
    if (ms < 1000) {
        std::snprintf(text, sizeof text, "%lld ms", static_cast<long long>(ms));
    } else if (ms < 60000) {
        // Cut, not rounded, so 59999 ms reads "59.9 s" and never "60.0 s".
        std::snprintf(text, sizeof text, "%lld.%lld s", static_cast<long long>(ms / 1000),
                      static_cast<long long>(ms / 100 % 10));
    } else if (ms < 3600000) {
        const long long seconds = ms / 1000;
        std::snprintf(text, sizeof text, "%lld min %02lld s", seconds / 60, seconds % 60);
    } else {
        const long long minutes = ms / 60000;
        std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
    }
    return text;
}

std::string decimalText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string svgNumber(double value) {
    // Tenths as a whole number: quicker than a formatted print, and the
    // timeline writes tens of thousands of them.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return "0";
    const long long tenths = std::llround(value * 10.0);
    const long long whole = tenths / 10;
    const long long tenth = std::llabs(tenths % 10);
    // The whole part of -0.4 is 0 and carries no sign, so the minus is put in front here.
    std::string text = (tenths < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
    if (tenth)
        text += "." + std::to_string(tenth);
    return text;
}

} // namespace quarn
