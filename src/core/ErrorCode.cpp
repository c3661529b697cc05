/*
 * Looks up the exit code table in both directions and gives failures their shown form. Both
 * switches are expanded from the same table, so a new row reaches them without a change here.
 */
#include "core/ErrorCode.h"

namespace quarn {

std::string_view exitCodeMessage(ExitCode code) {
    switch (code) {
#define QUARN_EXIT_CODE_MESSAGE(name, number, message)                                             \
    case name:                                                                                     \
        return message;
        QUARN_EXIT_CODES(QUARN_EXIT_CODE_MESSAGE)
#undef QUARN_EXIT_CODE_MESSAGE
    }
    return {};
}

std::optional<ExitCode> exitCodeOf(std::uint32_t value) {
    switch (value) {
#define QUARN_EXIT_CODE_OF(name, number, message)                                                  \
    case number:                                                                                   \
        return name;
        // Two rows with the same number would make duplicate case labels, which do not compile.
        QUARN_EXIT_CODES(QUARN_EXIT_CODE_OF)
#undef QUARN_EXIT_CODE_OF
    }
    return std::nullopt;
}

std::string errorLines(std::string_view text, bool blankLineAfter) {
    if (text.empty())
        return {};
    std::string lines = "\nERROR: ";
    lines += text;
    if (blankLineAfter)
        lines += '\n';
    return lines;
}

std::string errorCodeMessage(int number) {
    // Negative numbers, such as failed HRESULTs, are turned away before the cast to unsigned. A
    // known code without a message, such as 0, still gives an empty text through errorLines.
    const std::optional<ExitCode> code =
        number < 0 ? std::nullopt : exitCodeOf(static_cast<std::uint32_t>(number));
    return code ? errorLines(exitCodeMessage(*code)) : std::string();
}

} // namespace quarn
