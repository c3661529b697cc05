/*
 * Turns the start, package and end structs of a run into one line of JSON each. A builder takes
 * the common head, sets its keys in the order they are to be read, passes texts still in the ANSI
 * code page through the conversion, and dumps the object last. An optional value that is absent
 * leaves its key out instead of writing null. The builders keep nothing between calls; they share
 * only the conversion and the run identity given to the constructor. The time, failed step and
 * failure rate helpers stand outside the class, and the CSV form uses the first two as well.
 */
#include "core/RunReport.h"

#include "core/HexCode.h"
#include "core/VariantPlan.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quarn {

namespace {

// Keys keep the order in which they are set, so a record reads top down.
using Json = nlohmann::ordered_json;

// Sets the keys that every kind of record has, before the builder adds its own, so they always
// stand first in the line. The run id goes in unconverted.
Json recordHead(const char* kind, const ReportTime& time, const RunIdentity& run) {
    Json record;
    record["report"] = kRunReportVersion;
    record["record"] = kind;
    record["time"] = isoTime(time);
    record["run_id"] = run.runId;
    return record;
}

// Adds both keys or neither, so a reader can test either one for a failure. The code is written as
// text, not as a JSON number.
void addFailure(Json& record, const std::optional<ReportFailure>& failure,
                const RunReportLines::TextConversion& toUtf8) {
    if (!failure)
        return;
    record["error_code"] = hexCode8(failure->code);
    record["error_text"] = toUtf8(failure->text);
}

std::string line(const Json& record) {
    // Texts were converted to UTF-8 before; a byte that is still not UTF-8
    // is replaced rather than ending the run.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string isoTime(const ReportTime& t) {
    // The sign is printed on its own, so hours and minutes come from the absolute value: -210
    // gives '-', 210 / 60 = 3 and 210 % 60 = 30, so "-03:30". With the signed value the minus
    // would show up again in the numbers.
    const int offset = std::abs(t.utcOffsetMinutes);
    // The usual form takes 29 characters and the terminator; snprintf cuts a longer text instead
    // of writing past the end.
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year,
                  t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
                  t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string failedStepName(const VariantRecord& record) {
    for (const ReportStep& step : record.steps)
        if (!step.succeeded)
            return step.name;
    return {};
}

double failureRatePercent(std::size_t failed, std::size_t variantCount) {
    // Without this, 0 / 0 would give NaN, which the JSON library writes as null.
    if (variantCount == 0)
        return 0.0;
    const double rate = static_cast<double>(failed) / static_cast<double>(variantCount) * 100.0;
    // Scaling by 100 around the round keeps two decimals: 2 of 3 gives 66.666..., then 6667, then
    // 66.67.
    return std::round(rate * 100.0) / 100.0;
}

// A run that is no station gets no "phones" key: the first push_back creates the array, so an
// empty list creates nothing.
std::string RunReportLines::runStart(const RunStartRecord& r) const {
    const RunOptions& o = r.options;
    Json record = recordHead("run_start", r.time, run_);
    record["mode"] = run_.checkOnly ? "check" : "run";
    if (r.reportFileReplaced)
        record["report_file_replaced"] = true;
    // Station and operator are UTF-8 already; converting them again would garble names outside
    // ASCII.
    record["station"] = run_.station;
    record["operator"] = run_.operatorName;
    record["program_version"] = toUtf8_(r.programVersion);
    record["log_file"] = toUtf8_(r.logFilePath);
    Json productApi;
    productApi["path"] = toUtf8_(r.productApiPath);
    if (r.release)
        productApi["release"] = {{"name", toUtf8_(r.release->name)},
                                 {"version", toUtf8_(r.release->version)}};
    // The assignment copies the object, so the release has to be in it before this line.
    record["product_api"] = productApi;
    record["connection"] = toUtf8_(o.connectionString);
    // A station: every phone, numbered as the lines of its list.
    for (std::size_t i = 0; i < o.phoneConnections.size(); ++i)
        record["phones"].push_back(
            {{"number", i + 1}, {"connection", toUtf8_(o.phoneConnections[i])}});
    // Mode 0 is written as read_only and any other value as full_control.
    if (o.shareConnection)
        record["connection_sharing"] = {{"port", o.sharingPort},
                                        {"mode", o.sharingMode == 0 ? "read_only" : "full_control"},
                                        {"max_clients", o.sharingMaxClients}};
    record["abort_on_first_failure"] = o.abortOnFirstFailure;

    // The steps the batch loop takes for every package, in order, with the
    // options that steer them. The PIN itself is never written.
    Json steps = Json::array();
    for (const PlannedStep& planned : variantPlan(o)) {
        Json step = {{"name", planned.name}};
        // A kind without a case here would still be listed, but with its name alone.
        switch (planned.kind) {
        case StepKind::loadPackage:
        case StepKind::readMode:
            break;
        case StepKind::simLock:
            if (!o.simLockFilePath.empty())
                step["sim_lock_file"] = toUtf8_(o.simLockFilePath);
            if (!o.rdCertificatePath.empty())
                step["rd_certificate_file"] = toUtf8_(o.rdCertificatePath);
            break;
        case StepKind::flashingAndSettings:
            // These two keys turn the option round, so skipFlashing gives "flashing": false, while
            // the skip_ keys below keep the option's own sense.
            step["flashing"] = !o.skipFlashing;
            step["settings"] = !o.skipSettings;
            step["skip_mcu_image"] = o.skipMcuImage;
            step["skip_memory_card_content"] = o.skipMemoryCardContent;
            step["skip_product_check"] = o.skipProductCheck;
            step["retry_count"] = o.flashRetryCount;
            step["smart_card_pin_given"] = !o.smartCardPin.empty();
            if (!o.adlLoaderDirectory.empty())
                step["adl_loader_folder"] = toUtf8_(o.adlLoaderDirectory);
            break;
        case StepKind::spr:
            step["generation"] = !o.skipSprGeneration;
            step["output_folder"] = toUtf8_(o.sprFolder());
            step["sw_version_in_name"] = o.swVersionInSprName;
            break;
        case StepKind::powerCycleOrModeRestore:
            step["power_down_between_variants"] = o.powerDownBetweenVariants;
            step["power_down_time_ms"] = o.powerDownTimeMs;
            break;
        case StepKind::onlineWait:
            step["timeout_ms"] = o.onlineTimeoutMs;
            break;
        }
        steps.push_back(step);
    }
    record["steps"] = steps;
    record["variant_count"] = o.variantPackages.size();
    return line(record);
}

std::string RunReportLines::variant(const VariantRecord& r) const {
    Json record = recordHead("variant", r.time, run_);
    record["package"] = toUtf8_(r.package);
    record["position"] = r.position;
    record["count"] = r.count;
    // The result comes from the record's own flag and failed_step from its steps, so a failed
    // package whose steps all succeeded has no failed_step.
    record["result"] = r.succeeded ? "done" : "failed";
    if (const std::string step = failedStepName(r); !step.empty())
        record["failed_step"] = step;
    if (r.imei)
        record["imei"] = toUtf8_(*r.imei);
    if (r.productType)
        record["product_type"] = toUtf8_(*r.productType);
    if (r.productId)
        record["product_id"] = toUtf8_(*r.productId);
    if (r.identityError)
        record["identity_error"] = toUtf8_(*r.identityError);
    if (r.vplSha256)
        record["vpl_sha256"] = *r.vplSha256;
    if (r.configurationSha256)
        record["configuration_sha256"] = *r.configurationSha256;
    if (r.flashFileCount)
        record["flash_file_count"] = *r.flashFileCount;
    if (r.flashBytes)
        record["flash_bytes"] = *r.flashBytes;
    // Starting from an array makes a package without steps read as [] and not as null.
    Json steps = Json::array();
    for (const ReportStep& step : r.steps)
        steps.push_back({{"name", step.name},
                         {"start", isoTime(step.start)},
                         {"duration_ms", step.durationMs},
                         {"result", step.succeeded ? "done" : "failed"}});
    record["steps"] = steps;
    record["flash_attempts"] = r.flashAttempts;
    record["duration_ms"] = r.durationMs;
    if (r.sprFile)
        record["spr_file"] = toUtf8_(*r.sprFile);
    // Written only when true; a missing key means that nothing was overwritten.
    if (r.sprFileOverwritten)
        record["spr_file_overwritten"] = true;
    addFailure(record, r.failure, toUtf8_);
    if (r.putBack) {
        Json putBack = {{"changes", r.putBack->changes.keys()},
                        {"put_back", r.putBack->putBack.keys()},
                        {"left", r.putBack->left.keys()}};
        if (r.putBack->errorText)
            putBack["error_text"] = toUtf8_(*r.putBack->errorText);
        record["put_back"] = putBack;
    }
    return line(record);
}

std::string RunReportLines::runEnd(const RunEndRecord& r) const {
    Json record = recordHead("run_end", r.time, run_);
    record["variant_count"] = r.variantCount;
    record["succeeded"] = r.succeeded;
    record["failed"] = r.failed;
    record["not_processed"] = r.notProcessed;
    // The rate is taken over all packages of the run, also those not reached: 1 failed of 4 with 2
    // not processed gives 25, not 50.
    record["failure_rate"] = failureRatePercent(r.failed, r.variantCount);
    if (r.failedListPath)
        record["failed_list_file"] = toUtf8_(*r.failedListPath);
    record["exit_code"] = r.exitCode;
    record["duration_ms"] = r.durationMs;
    addFailure(record, r.failure, toUtf8_);
    if (r.stop)
        record["stopped"] = {{"by", stopSourceKey(r.stop->source)}, {"at_once", r.stop->atOnce}};
    if (r.resumeListPath)
        record["resume_list_file"] = toUtf8_(*r.resumeListPath);
    if (!r.phonesLeftChanged.empty()) {
        Json phones = Json::array();
        for (const RunEndRecord::PhoneLeftChanged& phone : r.phonesLeftChanged)
            phones.push_back({{"number", phone.number},
                              {"connection", toUtf8_(phone.connection)},
                              {"left", phone.left.keys()}});
        record["phones_left_changed"] = phones;
    }
    return line(record);
}

} // namespace quarn
