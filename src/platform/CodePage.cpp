/*
 * Converts between UTF-16 and the process's ANSI code page, keeping exact conversion apart from
 * lossy. The strict conversion gives no value when a character would be lost; the display and
 * argument functions try it first and fall back to a substitute only when it fails.
 */
#include "platform/CodePage.h"

#include <windows.h>

namespace quarn {

std::optional<std::string> ansiFromWide(std::wstring_view text) {
    if (text.empty())
        return std::string();
    // A UTF-8 code page carries every character; it only refuses broken
    // UTF-16, and takes neither the best-fit flag nor the default character.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // With a UTF-8 code page this pointer must be null, or the call fails; usedDefault then stays
    // FALSE and broken UTF-16 shows up as size 0.
    BOOL* defaultUsed = utf8 ? nullptr : &usedDefault;
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, defaultUsed);
    // The measuring call already reports loss: a Cyrillic letter under code page 1252 sets
    // usedDefault, so nothing is returned.
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string result(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, text.data(), length, result.data(), size, nullptr,
                            defaultUsed) != size ||
        usedDefault)
        return std::nullopt;
    return result;
}

std::optional<std::string> ansiFromUtf16(const std::u16string& text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");
    return ansiFromWide(
        std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

// Empty or unconvertible text gives an empty string.
std::wstring wideFromAnsi(std::string_view text) {
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), size);
    return wide;
}

std::string shownInCodePage(std::wstring_view text) {
    if (auto exact = ansiFromWide(text))
        return *exact;
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character beyond the basic plane stays one "?".
        const std::size_t length =
            i + 1 < text.size() && IS_HIGH_SURROGATE(text[i]) && IS_LOW_SURROGATE(text[i + 1]) ? 2
                                                                                               : 1;
        shown += ansiFromWide(text.substr(i, length)).value_or("?");
        // For a surrogate pair this adds 1 and the loop another 1, which steps past the low half.
        i += length - 1;
    }
    return shown;
}

AnsiArguments ansiArguments(int argc, wchar_t** argv) {
    AnsiArguments result;
    for (int i = 0; i < argc; ++i) {
        const std::wstring_view argument = argv[i];
        if (auto ansi = ansiFromWide(argument)) {
            result.arguments.push_back(std::move(*ansi));
        } else {
            // Taken before the push, so it is the argument's own index: with two arguments stored,
            // the third is noted as 2. Both branches push once, which keeps the result in step
            // with argv.
            result.unrepresentable.push_back(result.arguments.size());
            // Kept lossy, so that the argument still counts where it stands.
            const int size =
                WideCharToMultiByte(CP_ACP, 0, argument.data(), static_cast<int>(argument.size()),
                                    nullptr, 0, nullptr, nullptr);
            std::string lossy(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
            WideCharToMultiByte(CP_ACP, 0, argument.data(), static_cast<int>(argument.size()),
                                lossy.data(), size, nullptr, nullptr);
            result.arguments.push_back(std::move(lossy));
        }
    }
    return result;
}

} // namespace quarn
