/*
 * Turns command-line text into native argument strings. SplitCommandLine makes one pass,
 * collecting an argument in current and converting it when an unquoted blank or the end closes it.
 * CommandLineArguments first cuts off the output name, so that quotes or backslashes in the name
 * never reach the splitter.
 */
#include "platform/posix/command_line_split.h"

#include "platform/posix/native_text.h"

namespace platform {

std::vector<std::string> SplitCommandLine(std::u16string_view text) {
    std::vector<std::string> arguments;
    std::u16string current;
    bool inArgument = false, quoted = false;
    for (size_t at = 0; at < text.size();) {
        const char16_t c = text[at];
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument) arguments.push_back(NativeText(current));
            current.clear();
            inArgument = false;
            ++at;
            continue;
        }
        // Set before the character is examined, so that "" yields an empty argument.
        inArgument = true;
        if (c == u'\\') {
            size_t backslashes = 0;
            while (at < text.size() && text[at] == u'\\') ++backslashes, ++at;
            const bool beforeQuote = at < text.size() && text[at] == u'"';
            // Three backslashes and a quote give one backslash and a literal quote. Two give one
            // backslash, and the quote is left for the next turn to open or close a group.
            current.append(beforeQuote ? backslashes / 2 : backslashes, u'\\');
            if (beforeQuote && backslashes % 2 == 1) current += text[at++];
            continue;
        }
        if (c == u'"') {
            if (quoted && at + 1 < text.size() && text[at + 1] == u'"') {
                current += u'"';
                ++at;
            }
            quoted = !quoted;
            ++at;
            continue;
        }
        current += c;
        ++at;
    }
    if (inArgument) arguments.push_back(NativeText(current));
    return arguments;
}

std::optional<std::vector<std::string>> CommandLineArguments(std::u16string_view text,
                                                             std::u16string_view outputName) {
    if (outputName.empty()) return SplitCommandLine(text);
    std::u16string tail(u" - \"");
    tail.append(outputName).append(u"\"");
    // The size test comes first, as the subtraction would wrap for a shorter text.
    if (text.size() < tail.size() || text.substr(text.size() - tail.size()) != tail)
        return std::nullopt;
    // For -b 128 - "a b.mp3" only -b 128 is split; the result is -b, 128, - and a b.mp3.
    std::vector<std::string> arguments =
        SplitCommandLine(text.substr(0, text.size() - tail.size()));
    arguments.emplace_back("-");
    arguments.push_back(NativeText(outputName));
    return arguments;
}

}  // namespace platform
