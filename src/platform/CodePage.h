#pragma once

// quarn works with text in the system's ANSI code page. Names that reach it
// as UTF-16 (the command line, a UTF-16 list) are converted exactly or not at
// all: a character that the code page cannot carry must never turn into a
// "?", which a file search would take as a wildcard.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The text in the ANSI code page; no value when a character cannot be
// represented there without loss (no "best fit" replacements either).
std::optional<std::string> ansiFromWide(std::wstring_view text);
std::optional<std::string> ansiFromUtf16(const std::u16string& text);

// Text in the code page as UTF-16: exact, since every byte string of the code
// page has its characters.
std::wstring wideFromAnsi(std::string_view text);

// The text with "?" for each character that the code page lacks (never a
// look-alike), to be shown or logged.
std::string shownInCodePage(std::wstring_view text);

// The program's arguments in the ANSI code page, and the indices of those
// that it cannot carry (they hold the default character in their place).
struct AnsiArguments {
    std::vector<std::string> arguments;
    std::vector<std::size_t> unrepresentable;
};
AnsiArguments ansiArguments(int argc, wchar_t** argv);

} // namespace quarn
