#include "core/RunReportSchema.h"

namespace quarn {

// The schema file's bytes, made at build time (cmake/EmbedText.cmake).
extern const char kRunReportSchemaText[];

const char* runReportSchemaText() {
    return kRunReportSchemaText;
}

const JsonSchema& runReportSchema() {
    static const JsonSchema schema(kRunReportSchemaText);
    return schema;
}

} // namespace quarn
