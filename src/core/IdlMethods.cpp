/*
 * Reads interface declarations out of IDL text by plain text search, not with a full parser, and
 * finds method names in the result. idlInterfaces strips the comments first, then cuts out each
 * interface's head and body, and methodsOf splits the body into names. idlMethodName works on that
 * list, where the order of the methods decides which slot each one answers to.
 */
#include "core/IdlMethods.h"

#include "core/TextCase.h"

#include <algorithm>

namespace quarn {

namespace {

constexpr std::size_t kUnknownMethods = 3; // QueryInterface, AddRef, Release

// The text without its "//" comments.
std::string withoutComments(std::string_view text) {
    std::string plain;
    while (!text.empty()) {
        const std::size_t comment = text.find("//");
        plain += text.substr(0, comment);
        if (comment == std::string_view::npos)
            break;
        const std::size_t end = text.find('\n', comment);
        // Resumes at the line feed itself, so the words on either side of a comment stay apart.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    return plain;
}

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The name that starts at `at` after any blanks; empty when none does.
std::string nameAt(const std::string& text, std::size_t at) {
    while (at < text.size() && isBlank(text[at]))
        ++at;
    std::size_t end = at;
    while (end < text.size() && isNameCharacter(text[end]))
        ++end;
    return text.substr(at, end - at);
}

// The methods of an interface's body, statement by statement.
std::vector<std::string> methodsOf(const std::string& body) {
    std::vector<std::string> methods;
    std::size_t start = 0;
    while (start < body.size()) {
        // Without a further semicolon find gives npos, and min turns that into the end of the
        // body.
        const std::size_t end = std::min(body.find(';', start), body.size());
        const std::string statement = body.substr(start, end - start);
        start = end + 1;
        const std::size_t result = statement.find("HRESULT ");
        if (result == std::string::npos)
            continue;
        const std::string attributes = statement.substr(0, result);
        // Skips the eight characters of "HRESULT ". With propput among the attributes before it,
        // "[propput] HRESULT Speed(" becomes "put_Speed".
        std::string name = nameAt(statement, result + 8);
        if (attributes.find("propput") != std::string::npos)
            name = "put_" + name;
        methods.push_back(std::move(name));
    }
    return methods;
}

} // namespace

std::vector<IdlInterface> idlInterfaces(std::string_view idl) {
    const std::string text = withoutComments(idl);
    std::vector<IdlInterface> interfaces;
    // Without a library block the whole text is searched; npos from a failed search for "[object"
    // is never below this bound, which ends the loop.
    const std::size_t library = std::min(text.find("library "), text.size());
    for (std::size_t at = text.find("[object"); at < library; at = text.find("[object", at)) {
        const std::size_t attributesEnd = text.find(']', at);
        const std::size_t uuid = text.find("uuid(", at);
        const std::size_t keyword = text.find("interface ", at);
        // npos is the largest value, so the comparison also catches a missing uuid. A declaration
        // that is cut short ends the search and keeps the interfaces found so far.
        if (attributesEnd == std::string::npos || uuid > attributesEnd ||
            keyword == std::string::npos)
            break;
        const std::size_t open = text.find('{', keyword);
        const std::size_t close = text.find('}', open);
        if (open == std::string::npos || close == std::string::npos)
            break;
        const std::size_t uuidEnd = text.find(')', uuid);
        const std::string head = text.substr(keyword, open - keyword);
        if (head.find(": IUnknown") != std::string::npos && uuidEnd < attributesEnd)
            interfaces.push_back({nameAt(text, keyword + 10),
                                  upperCase(text.substr(uuid + 5, uuidEnd - uuid - 5)),
                                  methodsOf(text.substr(open + 1, close - open - 1))});
        // Continues behind this body, so each declaration is read once.
        at = close;
    }
    return interfaces;
}

std::string idlMethodName(const std::vector<IdlInterface>& interfaces, const std::string& uuid,
                          std::size_t slot) {
    const std::string wanted = upperCase(uuid);
    for (const IdlInterface& declared : interfaces) {
        if (declared.uuid != wanted)
            continue;
        // Slot 3 is methods[0]. Testing the lower bound first keeps the unsigned subtraction from
        // wrapping.
        if (slot < kUnknownMethods || slot - kUnknownMethods >= declared.methods.size())
            return {};
        return declared.name + "." + declared.methods[slot - kUnknownMethods];
    }
    return {};
}

} // namespace quarn
