#include "driver/FailureReport.h"

#include "core/ErrorCode.h"
#include "core/RunStop.h"
#include "productapi/ComError.h"
#include "steps/Stopping.h"

#include <string_view>

namespace quarn {

namespace {

// The entry point's message as a plain text: without the line breaks around
// it and without the "ERROR: " in front.
std::string operatorText(std::string message) {
    const std::size_t start = message.find_first_not_of('\n');
    message.erase(0, start == std::string::npos ? message.size() : start);
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    constexpr std::string_view prefix = "ERROR: ";
    if (message.starts_with(prefix))
        message.erase(0, prefix.size());
    return message;
}

} // namespace

FailureMessage entryPointMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ComError& error) {
        return {static_cast<std::uint32_t>(error.code()), comFailureReport(error)};
    } catch (const ErrorCode& error) {
        return {static_cast<std::uint32_t>(error.value()), error.message()};
    } catch (const HresultFailure& error) {
        return {error.code(), "\nERROR: " + error.text()};
    } catch (const std::exception& error) {
        return {static_cast<std::uint32_t>(E_UNEXPECTED),
                std::string("\nERROR: Unexpected failure: ") + error.what()};
    } catch (...) {
        return {static_cast<std::uint32_t>(E_UNEXPECTED),
                "\nERROR: Unexpected failure: an unknown failure."};
    }
}

ReportFailure failureReport(const std::exception_ptr& failure, FailureScope scope) {
    try {
        std::rethrow_exception(failure);
    } catch (const ComError& error) {
        if (scope == FailureScope::step)
            return {static_cast<std::uint32_t>(error.code()), comErrorText(error)};
        const FailureMessage shown = entryPointMessage(failure);
        return {shown.exitCode, operatorText(shown.message)};
    } catch (const ErrorCode& error) {
        const auto code = static_cast<std::uint32_t>(error.value());
        // A code without a message of its own: the step's error line tells it.
        std::string text =
            scope == FailureScope::run ? operatorText(entryPointMessage(failure).message) : "";
        return {code, text.empty() ? error.shownText() : text};
    } catch (const RunStopped&) {
        return {static_cast<std::uint32_t>(kRunStopped), kStoppedPackageText};
    } catch (const std::exception& error) {
        return {static_cast<std::uint32_t>(E_UNEXPECTED), error.what()};
    } catch (...) {
        return {static_cast<std::uint32_t>(E_UNEXPECTED), "An unknown failure."};
    }
}

} // namespace quarn
