#pragma once

// The run report's schema (schema/run-report.schema.json), built into quarn
// as it is in the repository: records read back are checked against the same
// rules that the line's own systems apply.

#include "core/JsonSchema.h"

namespace quarn {

const char* runReportSchemaText();

// The schema, loaded once.
const JsonSchema& runReportSchema();

} // namespace quarn
