/*
 * Translates a caught exception into a code and a text by rethrowing it and letting the catch
 * clauses sort it by type. One function serves the process exit and its message, the other the run
 * report. Both need a non-null exception pointer, and both end in a catch-all, so an exception of
 * unknown type still gets E_UNEXPECTED.
 */
#include "driver/FailureReport.h"

#include "core/ErrorCode.h"
#include "core/RunStop.h"
#include "productapi/ComError.h"
#include "steps/Stopping.h"

namespace quarn {

FailureMessage entryPointMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ComError& error) {
        return {static_cast<std::uint32_t>(error.code()), comFailureReport(error)};
    } catch (const ErrorCode& error) {
        // HresultFailure derives from std::exception, so its clause must stand before the general
        // one or its own code would be lost to E_UNEXPECTED.
        return {static_cast<std::uint32_t>(error.value()), error.message()};
    } catch (const HresultFailure& error) {
        return {error.code(), errorLines(error.text())};
    } catch (const std::exception& error) {
        return {static_cast<std::uint32_t>(E_UNEXPECTED),
                errorLines(std::string("Unexpected failure: ") + error.what())};
    } catch (...) {
        return {static_cast<std::uint32_t>(E_UNEXPECTED),
                errorLines("Unexpected failure: an unknown failure.")};
    }
}

ReportFailure failureReport(const std::exception_ptr& failure, FailureScope scope) {
    try {
        std::rethrow_exception(failure);
    } catch (const ComError& error) {
        // For a step this is the same comErrorText that runPackages puts on the screen.
        return {static_cast<std::uint32_t>(error.code()),
                scope == FailureScope::step ? comErrorText(error) : comFailureText(error)};
    } catch (const ErrorCode& error) {
        // A failed step, or a code without a text of its own: the step's
        // error line tells it.
        const bool ownText = scope == FailureScope::run && !error.text().empty();
        return {static_cast<std::uint32_t>(error.value()),
                ownText ? error.text() : error.shownText()};
    } catch (const RunStopped&) {
        // The same code and text that runPackages records for a package cut short by a stop.
        return {static_cast<std::uint32_t>(kRunStopped), kStoppedPackageText};
    } catch (const std::exception& error) {
        return {static_cast<std::uint32_t>(E_UNEXPECTED), error.what()};
    } catch (...) {
        return {static_cast<std::uint32_t>(E_UNEXPECTED), "An unknown failure."};
    }
}

} // namespace quarn
