#pragma once

// A JSON Schema (draft 2020-12) validator for the keywords that the run
// report's schema uses: type, enum, const, properties, required,
// additionalProperties, items, minItems, minimum, maximum, pattern, allOf,
// anyOf, not, if/then/else, dependentRequired and $ref within the document,
// besides the annotations. A schema with any other keyword is refused when it
// is loaded, so that a rule the validator would not apply never passes
// unnoticed.

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarn {

// Where an instance breaks a rule: the JSON pointer of the value ("" for
// the whole instance, "/steps/2/name") and what is wrong with it.
struct SchemaViolation {
    std::string where;
    std::string what;
};

class SchemaNotSupported : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class JsonSchema {
  public:
    // Raises SchemaNotSupported for a schema that is no JSON, or uses a
    // keyword, a $ref or a pattern that this validator does not know.
    explicit JsonSchema(const std::string& text);

    // The rules that `instance` breaks; empty when it follows the schema.
    std::vector<SchemaViolation> validate(const nlohmann::json& instance) const;

  private:
    void check(const nlohmann::json& schema, const std::string& at);
    const nlohmann::json& resolve(const std::string& reference) const;
    // `depth` counts the schemas entered, so that a schema that refers to
    // itself ends with a violation instead of running out of stack.
    void apply(const nlohmann::json& schema, const nlohmann::json& instance,
               const std::string& where, std::vector<SchemaViolation>& found, int depth) const;
    bool holds(const nlohmann::json& schema, const nlohmann::json& instance, int depth) const;

    nlohmann::json root_;
    std::map<std::string, std::regex> patterns_;
};

} // namespace quarn
