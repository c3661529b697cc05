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
    BOOL* defaultUsed = utf8 ? nullptr : &usedDefault;
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, defaultUsed);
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

AnsiArguments ansiArguments(int argc, wchar_t** argv) {
    AnsiArguments result;
    for (int i = 0; i < argc; ++i) {
        const std::wstring_view argument = argv[i];
        if (auto ansi = ansiFromWide(argument)) {
            result.arguments.push_back(std::move(*ansi));
        } else {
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
