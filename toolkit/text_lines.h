#pragma once
// How the toolkit splits a text into lines for measuring and drawing. Lines end at a carriage
// return; line feeds right after it are skipped, so CR LF and CR LF LF end one line; a line feed
// anywhere else is an ordinary character. A final carriage return starts no empty line, and an
// empty text has no lines.
#include <cstdint>
#include <string_view>
#include <vector>

// Views into text, valid while it is.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);

// The height of lines of lineHeight pixels with lineGap pixels between consecutive ones.
int32_t LinesHeight(int32_t lineCount, int32_t lineHeight, int32_t lineGap);
