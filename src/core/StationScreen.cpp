/*
 * Lays out phones as rows cut to a width. stationRows() decides which phones get a row and has
 * phoneRow() build each one; phoneRow() gives up the connection first and then leaves the status
 * text to fitted(), which shortens it from the package name on.
 */
#include "core/StationScreen.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quarn {

namespace {

constexpr const char* kShortened = "..";
constexpr std::size_t kShortestName = 3; // a package name shorter than this goes whole

bool shownFirst(PhoneState state) {
    return state == PhoneState::busy || state == PhoneState::failed || state == PhoneState::left;
}

// The text that fits `room` characters: the label's package name shortened,
// then left out, then the end cut.
std::string fitted(const std::string& text, std::size_t room) {
    if (text.size() <= room)
        return text;
    // "NAME (i/n) : STEP": the label ends at the first " : ", its position
    // "(i/n)" at the last " (" before it.
    const std::size_t labelEnd = text.find(" : ");
    // The search runs backwards from the label's end, so a " (" inside the package name is not
    // taken for the position.
    const std::size_t position =
        labelEnd == std::string::npos ? std::string::npos : text.rfind(" (", labelEnd);
    if (position != std::string::npos && position > 0) {
        const std::string rest = text.substr(position); // " (i/n) : STEP"
        const std::size_t shortenedSize = std::string(kShortened).size();
        // With "KV31_EU_V100 (4/9) : Flash" the rest has 14 characters. Room for 20 keeps 20 - 14
        // - 2 = 4 of the name: "KV31.. (4/9) : Flash". Room for 18 is below 14 + 3 + 2, so the
        // name goes and "(4/9) : Flash" stays. The check also keeps the subtraction from wrapping.
        if (rest.size() + kShortestName + shortenedSize <= room)
            return text.substr(0, room - rest.size() - shortenedSize) + kShortened + rest;
        if (rest.size() - 1 <= room)
            return rest.substr(1);
        return rest.substr(1, room);
    }
    return text.substr(0, room);
}

} // namespace

StationRow phoneRow(const PhoneRowSource& phone, std::size_t width, bool compact) {
    const std::string number = "Phone " + std::to_string(phone.number);
    StationRow row{phone.number, number + " " + phone.connection + " : ", phone.text};
    if (!compact && row.name.size() + row.text.size() <= width)
        return row;
    row.name = number + " : ";
    // Past this check the name is shorter than the width, so the room passed to fitted() is at
    // least 1.
    if (row.name.size() >= width) {
        row.name = row.name.substr(0, width);
        row.text.clear();
        return row;
    }
    row.text = fitted(phone.text, width - row.name.size());
    return row;
}

std::vector<StationRow> stationRows(const std::vector<PhoneRowSource>& phones, std::size_t width,
                                    std::size_t maxRows) {
    std::vector<StationRow> rows;
    if (phones.size() <= maxRows) {
        for (const PhoneRowSource& phone : phones)
            rows.push_back(phoneRow(phone, width, false));
        return rows;
    }
    // Must come before maxRows - 1, which would wrap at zero.
    if (maxRows == 0)
        return rows;
    std::vector<const PhoneRowSource*> order;
    for (const PhoneRowSource& phone : phones)
        if (shownFirst(phone.state))
            order.push_back(&phone);
    for (const PhoneRowSource& phone : phones)
        if (!shownFirst(phone.state))
            order.push_back(&phone);
    // One row is kept for the counts: 10 phones in 4 rows give 3 compact rows and a last row for
    // the other 7.
    const std::size_t shown = maxRows - 1;
    for (std::size_t i = 0; i < shown; ++i)
        rows.push_back(phoneRow(*order[i], width, true));

    constexpr std::array<std::pair<PhoneState, const char*>, 6> kStates{{
        {PhoneState::busy, "busy"},
        {PhoneState::failed, "failed"},
        {PhoneState::left, "left"},
        {PhoneState::starting, "starting"},
        {PhoneState::idle, "idle"},
        {PhoneState::ended, "ended"},
    }};
    std::string counts;
    for (const auto& [state, name] : kStates) {
        // A lambda cannot capture a structured binding in C++17, hence the copy.
        const PhoneState counted = state;
        const auto count =
            std::count_if(order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                          [counted](const PhoneRowSource* p) { return p->state == counted; });
        if (count > 0)
            counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    }
    const std::size_t rest = order.size() - shown;
    std::string text =
        "... " + std::to_string(rest) + " more phone" + (rest == 1 ? "" : "s") + ": " + counts;
    rows.push_back({0, "", text.substr(0, width)});
    return rows;
}

} // namespace quarn
