/*
 * Cuts a text into views at its carriage returns and works out the height of a block of lines.
 */
#include "toolkit/text_lines.h"

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(u'\r', start);
        if (end == std::u16string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        // Empty when two returns follow each other, so blank lines inside a text are kept.
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        while (start < text.size() && text[start] == u'\n') ++start;
    }
    return lines;
}

int32_t LinesHeight(int32_t lineCount, int32_t lineHeight, int32_t lineGap) {
    if (lineCount <= 0) return 0;
    // Three lines of 10 with a gap of 2 take 30 + 4 = 34.
    return lineCount * lineHeight + (lineCount - 1) * lineGap;
}
