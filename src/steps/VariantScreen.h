#pragma once

#include "core/ErrorCode.h"
#include "output/LogFile.h"
#include "output/StatusConsole.h"
#include "steps/ProgressView.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quarn {

// What the operator sees of the variant under way: its status, error and
// notice lines on the console and its lines in the log, each after the
// variant's label ("NAME (i/n) : "); and the progress view that the Product
// API's progress events draw through.
class VariantScreen {
  public:
    VariantScreen(const LogFile& log, StatusConsole& console)
        : log_(log), console_(console), progress_(console) {}
    VariantScreen(const VariantScreen&) = delete;
    VariantScreen& operator=(const VariantScreen&) = delete;

    const std::string& label() const { return progress_.label; }
    void setLabel(std::string label) { progress_.label = std::move(label); }
    // Which progress events are shown: 1 flashing, 2 settings, 0 neither.
    std::int32_t phase() const { return progress_.phase; }
    void setPhase(std::int32_t phase) { progress_.phase = phase; }
    ProgressView& progress() { return progress_; }

    // The variant's own lines: the label, then the text.
    void status(const std::string& text) { console_.showStatus(label() + text); }
    void clippedStatus(const std::string& text, int maxLength) {
        console_.showStatusClipped(label() + text, maxLength);
    }
    void error(const std::string& text) { console_.showError(label(), text); }
    void log(const std::string& text) const { log_.writeLine(label() + text); }

    // How a step fails with what the operator is shown: `line` is shown and
    // logged as the variant's error line, and goes with the failure to the
    // run report, which records it.
    [[noreturn]] void fail(ExitCode code, const std::string& line) {
        throw shown(ErrorCode(code), line);
    }
    // A failure raised below the step, told in the step's own words.
    [[noreturn]] void fail(const ErrorCode& failure, const std::string& line) {
        throw shown(failure, line);
    }
    // The same, for a step that has to undo something before it raises the
    // failure: shown now, raised by the step.
    ErrorCode shown(const ErrorCode& failure, const std::string& line) {
        error(line);
        return failure.shownAs(line);
    }

    // Lines as they are given.
    void showStatus(const std::string& text) { console_.showStatus(text); }
    void showStatusClipped(const std::string& text, int maxLength) {
        console_.showStatusClipped(text, maxLength);
    }
    void showSuccess(const std::string& prefix, const std::string& text) {
        console_.showSuccess(prefix, text);
    }
    void showError(const std::string& prefix, const std::string& text) {
        console_.showError(prefix, text);
    }
    void writeLogLine(const std::string& text) const { log_.writeLine(text); }
    void endLine() { console_.endLine(); }
    void saveStatusPosition() { console_.saveStatusPosition(); }
    short width() const { return console_.width(); }

    // Shows and logs a notice on a line of its own; the variant's status goes
    // on below it.
    void noticeLine(const std::string& text) {
        endLine();
        saveStatusPosition();
        showStatus(text);
        endLine();
        saveStatusPosition();
    }

    // A warning ("NAME (i/n) : WARNING: ..."), as a notice line or only in
    // the log; a station's phone also tells its station (setWarningSink).
    void warningLine(const std::string& text) {
        noticeLine(text);
        tellWarning(text);
    }
    void logWarning(const std::string& text) {
        log(text);
        tellWarning(label() + text);
    }
    void setWarningSink(std::function<void(const std::string&)> sink) {
        warningSink_ = std::move(sink);
    }

  private:
    void tellWarning(const std::string& text) {
        if (warningSink_)
            warningSink_(text);
    }

    const LogFile& log_;
    StatusConsole& console_;
    ProgressView progress_;
    std::function<void(const std::string&)> warningSink_;
};

} // namespace quarn
