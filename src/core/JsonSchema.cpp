/*
 * Checks JSON values against a schema written in a limited set of JSON Schema keywords. The
 * constructor parses the schema and check walks it once, throwing SchemaNotSupported for what it
 * can't handle and compiling the patterns into patterns_. validate then runs apply, which goes
 * through schema and instance together and adds each violation with the path of the value
 * concerned. Where only a yes or no is needed, apply calls holds, which calls apply again with a
 * list of its own. Validation reads root_ and patterns_ and changes neither.
 */
#include "core/JsonSchema.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quarn {

namespace {

using Json = nlohmann::json;

// Keywords that only annotate: they never fail an instance.
const std::set<std::string> kAnnotations = {"$schema",     "$id",     "$comment", "title",
                                            "description", "default", "examples"};

// check rejects a keyword that is in neither set. One added here must also be handled in check and
// apply, or it would be accepted and then have no effect. $defs has no rule in apply because its
// schemas take effect only through $ref.
const std::set<std::string> kKeywords = {
    "$defs",   "$ref",       "type",     "enum",
    "const",   "properties", "required", "additionalProperties",
    "items",   "minItems",   "minimum",  "maximum",
    "pattern", "allOf",      "anyOf",    "not",
    "if",      "then",       "else",     "dependentRequired",
};

const std::set<std::string> kTypes = {"null",   "boolean", "object", "array",
                                      "number", "integer", "string"};

// A value in a message: short, on one line. A list or an object of an
// instance is only named: it may be nested deeper than a dump could go.
std::string shown(const Json& value) {
    // Looks one level down: [1,2] is dumped, while [[1],2] is shown as "a list".
    if (value.is_structured()) {
        bool flat = true;
        for (const Json& item : value)
            flat = flat && !item.is_structured();
        if (!flat)
            return value.is_array() ? "a list" : "an object";
    }
    // Indent -1 keeps the dump on one line. The replace handler is needed because the default one
    // throws on a string that is not valid UTF-8.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // 77 bytes and the three dots make 80, the limit for uncut text.
    return text.size() > 80 ? text.substr(0, 77) + "..." : text;
}

// Names a value by how it is stored, so 1.0 is a "number" here although hasType accepts it as an
// integer.
std::string typeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "boolean";
    case Json::value_t::object:
        return "object";
    case Json::value_t::array:
        return "array";
    case Json::value_t::string:
        return "string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer";
    default:
        return "number";
    }
}

bool hasType(const Json& value, const std::string& type) {
    if (type == "integer") {
        if (value.is_number_integer())
            return true;
        // 1.0 is an integer too: the type is the value's, not its spelling.
        if (!value.is_number_float())
            return false;
        const double number = value.get<double>();
        // Infinity equals its own floor, so it has to be excluded separately.
        return std::isfinite(number) && std::floor(number) == number;
    }
    if (type == "number")
        return value.is_number();
    // Past the two number types a type name matches only its own kind of value. For an unknown
    // name this would be false for every value, which is why check rejects such names beforehand.
    return typeName(value) == type;
}

// Numbers compared exactly where both are integers (counts and exit codes
// reach 2^32 and beyond), as long doubles otherwise.
int compareNumbers(const Json& a, const Json& b) {
    // is_number_integer is true for signed and unsigned storage alike; the library keeps the two
    // apart.
    if (a.is_number_integer() && b.is_number_integer()) {
        const bool aNegative =
            a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
        const bool bNegative =
            b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
        // Different signs decide the order without a cast. For -1 against 3 this returns -1,
        // whereas -1 read as unsigned would be 2^64 - 1 and come out larger.
        if (aNegative != bNegative)
            return aNegative ? -1 : 1;
        if (aNegative) {
            const std::int64_t x = a.get<std::int64_t>(), y = b.get<std::int64_t>();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        // Neither value is negative here, so the unsigned type holds both, including those from
        // 2^63 up that a signed one can't.
        const std::uint64_t x = a.get<std::uint64_t>(), y = b.get<std::uint64_t>();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const long double x = a.get<long double>(), y = b.get<long double>();
    return x < y ? -1 : x > y ? 1 : 0;
}

// Makes one step of a JSON Pointer: the key "a/b~c" becomes "/a~1b~0c". Without the escapes a
// slash inside a key would read as two steps. Going character by character keeps the tilde of a
// new "~1" from being escaped again.
std::string pointerStep(const std::string& key) {
    std::string escaped;
    for (char c : key) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return "/" + escaped;
}

// How deep $ref may lead without the instance getting smaller: a schema that
// refers to itself would never end otherwise.
constexpr int kMaxDepth = 64;

} // namespace

JsonSchema::JsonSchema(const std::string& text) {
    // With exceptions switched off, the parser reports bad text as a discarded value, which is
    // turned into the same exception type as the other schema errors.
    root_ = Json::parse(text, nullptr, false);
    if (root_.is_discarded())
        throw SchemaNotSupported("the schema is no JSON");
    // check throws out of the constructor, so no JsonSchema object comes to exist for a schema it
    // rejects.
    check(root_, "");
}

// Walks the schema recursively through the keywords that hold further schemas. The parameter at is
// the pointer to the current place, used in the messages and empty for the root.
void JsonSchema::check(const Json& schema, const std::string& at) {
    if (schema.is_boolean())
        return;
    if (!schema.is_object())
        throw SchemaNotSupported(at + ": a schema must be an object or a boolean");
    for (const auto& [key, value] : schema.items()) {
        if (kAnnotations.count(key))
            continue;
        if (!kKeywords.count(key))
            throw SchemaNotSupported(at + ": the keyword \"" + key + "\" is not supported");
        const std::string here = at + pointerStep(key);
        // The keys in these two objects are free names, not keywords, so only their values are
        // checked as schemas.
        if (key == "$defs" || key == "properties") {
            if (!value.is_object())
                throw SchemaNotSupported(here + ": must be an object");
            for (const auto& [name, sub] : value.items())
                check(sub, here + pointerStep(name));
        } else if (key == "allOf" || key == "anyOf") {
            if (!value.is_array() || value.empty())
                throw SchemaNotSupported(here + ": must be a list of schemas");
            for (std::size_t i = 0; i < value.size(); ++i)
                check(value[i], here + "/" + std::to_string(i));
        } else if (key == "not" || key == "if" || key == "then" || key == "else" ||
                   key == "items" || key == "additionalProperties") {
            check(value, here);
        } else if (key == "$ref") {
            if (!value.is_string())
                throw SchemaNotSupported(here + ": must be a text");
            // Called only for its exception when the target is missing. The target is not walked
            // from here, so a schema that refers to itself doesn't send check round in circles.
            resolve(value.get<std::string>());
        } else if (key == "type") {
            // A single type is wrapped in a list, so that "string" and ["string", "null"] take the
            // same loop.
            const Json types = value.is_array() ? value : Json::array({value});
            for (const Json& type : types)
                if (!type.is_string() || !kTypes.count(type.get<std::string>()))
                    throw SchemaNotSupported(here + ": unknown type " + shown(type));
        } else if (key == "enum") {
            if (!value.is_array())
                throw SchemaNotSupported(here + ": must be a list");
        } else if (key == "required") {
            if (!value.is_array() || !std::all_of(value.begin(), value.end(),
                                                  [](const Json& k) { return k.is_string(); }))
                throw SchemaNotSupported(here + ": must be a list of keys");
        } else if (key == "dependentRequired") {
            if (!value.is_object())
                throw SchemaNotSupported(here + ": must be an object");
            for (const auto& [name, keys] : value.items())
                if (!keys.is_array() || !std::all_of(keys.begin(), keys.end(),
                                                     [](const Json& k) { return k.is_string(); }))
                    throw SchemaNotSupported(here + pointerStep(name) + ": must be a list of keys");
        } else if (key == "minItems" || key == "minimum" || key == "maximum") {
            if (!value.is_number())
                throw SchemaNotSupported(here + ": must be a number");
        } else if (key == "pattern") {
            if (!value.is_string())
                throw SchemaNotSupported(here + ": must be a text");
            const std::string pattern = value.get<std::string>();
            try {
                // Compiled once here, so that a bad pattern shows at construction and apply can
                // look the regex up by its text. A pattern that occurs twice keeps the first
                // entry.
                patterns_.emplace(pattern, std::regex(pattern, std::regex::ECMAScript));
            } catch (const std::regex_error&) {
                throw SchemaNotSupported(here + ": the pattern does not compile");
            }
        }
    }
}

// Drops the "#" and reads the rest as a JSON Pointer from the root: "#/$defs/path" leads to
// root_["$defs"]["path"], and "#" alone is the whole schema. The result refers into root_, so it
// must not outlive this object.
const Json& JsonSchema::resolve(const std::string& reference) const {
    if (!reference.starts_with("#"))
        throw SchemaNotSupported("$ref " + reference + ": only references into the schema itself");
    try {
        // Both a malformed pointer and one that leads nowhere throw a Json::exception, and both
        // end in the same message.
        return root_.at(Json::json_pointer(reference.substr(1)));
    } catch (const Json::exception&) {
        throw SchemaNotSupported("$ref " + reference + ": names nothing in the schema");
    }
}

// An empty result means that the instance satisfies the schema. Paths start from "", the instance
// itself.
std::vector<SchemaViolation> JsonSchema::validate(const Json& instance) const {
    std::vector<SchemaViolation> found;
    apply(root_, instance, "", found, 0);
    return found;
}

// Collects the violations in a list of its own and keeps only whether there were any, so a failed
// trial under anyOf, not or if leaves nothing in the caller's report. The depth is passed on so
// that such trials count towards the limit too.
bool JsonSchema::holds(const Json& schema, const Json& instance, int depth) const {
    std::vector<SchemaViolation> found;
    apply(schema, instance, "", found, depth);
    return found.empty();
}

// Applies one schema to one value and goes on after most violations, so a single run can report
// several. The parameter where is the pointer to the value within the instance; it grows only on
// the way into items and properties, since the other nested schemas judge the same value.
void JsonSchema::apply(const Json& schema, const Json& instance, const std::string& where,
                       std::vector<SchemaViolation>& found, int depth) const {
    // Each nested call counts, into items and properties as well as through $ref. Calls at depths
    // 0 to 63 apply their rules; one at 64 only reports.
    if (depth >= kMaxDepth) {
        found.push_back({where, "the schema's references lead too deep"});
        return;
    }
    ++depth;

    if (schema.is_boolean()) {
        if (!schema.get<bool>())
            found.push_back({where, "is not allowed here"});
        return;
    }
    auto fail = [&](std::string what) { found.push_back({where, std::move(what)}); };

    // The reference adds to the keywords beside it and doesn't replace them: what follows is still
    // applied to the same instance.
    if (const auto ref = schema.find("$ref"); ref != schema.end())
        apply(resolve(ref->get<std::string>()), instance, where, found, depth);

    if (const auto type = schema.find("type"); type != schema.end()) {
        const Json types = type->is_array() ? *type : Json::array({*type});
        const bool any = std::any_of(types.begin(), types.end(), [&](const Json& t) {
            return hasType(instance, t.get<std::string>());
        });
        if (!any) {
            fail("is " + typeName(instance) + ", not " + shown(*type));
            // This also skips allOf, anyOf, not and if of this schema; violations already added
            // through $ref stay.
            return; // the other rules would only repeat it
        }
    }
    // The library compares numbers by value, so an instance of 1.0 matches a listed 1. Lists and
    // objects are compared with their whole content.
    if (const auto options = schema.find("enum");
        options != schema.end() &&
        std::find(options->begin(), options->end(), instance) == options->end())
        fail("is " + shown(instance) + ", not one of " + shown(*options));
    if (const auto value = schema.find("const"); value != schema.end() && instance != *value)
        fail("is " + shown(instance) + ", not " + shown(*value));

    // The limits concern numbers alone: a text passes "minimum" unless "type" rules it out. The
    // blocks for strings, lists and objects work the same way.
    if (instance.is_number()) {
        if (const auto low = schema.find("minimum");
            low != schema.end() && compareNumbers(instance, *low) < 0)
            fail("is below the minimum " + shown(*low));
        if (const auto high = schema.find("maximum");
            high != schema.end() && compareNumbers(instance, *high) > 0)
            fail("is above the maximum " + shown(*high));
    }
    if (instance.is_string()) {
        if (const auto pattern = schema.find("pattern"); pattern != schema.end()) {
            const std::regex& rule = patterns_.at(pattern->get<std::string>());
            // Searches for a match anywhere in the text: the pattern "b" accepts "abc", and only
            // "^b$" demands the whole text.
            if (!std::regex_search(instance.get_ref<const std::string&>(), rule))
                fail("does not match " + shown(*pattern));
        }
    }
    if (instance.is_array()) {
        // The count is wrapped as a JSON number so that compareNumbers can take it.
        if (const auto least = schema.find("minItems");
            least != schema.end() && compareNumbers(Json(instance.size()), *least) < 0)
            fail("has " + std::to_string(instance.size()) + " items, fewer than " + shown(*least));
        // The index becomes a step of the path: a violation in the third item of "/files" is
        // reported at "/files/2".
        if (const auto items = schema.find("items"); items != schema.end())
            for (std::size_t i = 0; i < instance.size(); ++i)
                apply(*items, instance[i], where + "/" + std::to_string(i), found, depth);
    }
    if (instance.is_object()) {
        // A missing key has no place of its own, so it is reported at the path of the object that
        // lacks it.
        if (const auto required = schema.find("required"); required != schema.end())
            for (const Json& key : *required)
                if (!instance.contains(key.get<std::string>()))
                    fail("misses the key \"" + key.get<std::string>() + "\"");
        // Applies only when the key itself is present: {"a": ["b"]} accepts an object without "a",
        // whatever else it holds.
        if (const auto dependent = schema.find("dependentRequired"); dependent != schema.end())
            for (const auto& [key, keys] : dependent->items())
                if (instance.contains(key))
                    for (const Json& other : keys)
                        if (!instance.contains(other.get<std::string>()))
                            fail("has the key \"" + key + "\" but misses \"" +
                                 other.get<std::string>() + "\"");
        const auto properties = schema.find("properties");
        // A listed property that the instance lacks is no violation; only "required" and
        // "dependentRequired" ask for presence.
        if (properties != schema.end())
            for (const auto& [key, sub] : properties->items())
                if (const auto value = instance.find(key); value != instance.end())
                    apply(sub, *value, where + pointerStep(key), found, depth);
        // Covers the keys that "properties" doesn't name, which is each key when that keyword is
        // absent.
        if (const auto more = schema.find("additionalProperties"); more != schema.end())
            for (const auto& [key, value] : instance.items())
                if (properties == schema.end() || !properties->contains(key)) {
                    // A plain false is reported at the object with the key's name in the message.
                    // Any other schema judges the value at the key's own path, and true accepts it
                    // there.
                    if (more->is_boolean() && !more->get<bool>())
                        fail("has the key \"" + key + "\", which is not allowed here");
                    else
                        apply(*more, value, where + pointerStep(key), found, depth);
                }
    }

    // These violations go straight into the report, so it shows which rule of which part failed.
    if (const auto all = schema.find("allOf"); all != schema.end())
        for (const Json& sub : *all)
            apply(sub, instance, where, found, depth);
    // Stops at the first schema that holds. If none does, one general message stands for all the
    // attempts, whose own violations holds has dropped.
    if (const auto any = schema.find("anyOf");
        any != schema.end() && std::none_of(any->begin(), any->end(), [&](const Json& sub) {
            return holds(sub, instance, depth);
        }))
        fail("matches none of the schemas of anyOf");
    if (const auto negated = schema.find("not");
        negated != schema.end() && holds(*negated, instance, depth))
        fail("matches a schema that it must not match");
    // The condition only selects a branch, and failing it is no violation. With "if" and "then"
    // but no "else", an instance that doesn't meet the condition passes this step; "then" or
    // "else" without "if" has no effect.
    if (const auto condition = schema.find("if"); condition != schema.end()) {
        const bool met = holds(*condition, instance, depth);
        const auto branch = schema.find(met ? "then" : "else");
        if (branch != schema.end())
            apply(*branch, instance, where, found, depth);
    }
}

} // namespace quarn
