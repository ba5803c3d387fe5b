#pragma once
// The descriptive tags of an input file (title, artist, album, date, track, genre, comment),
// carried into the MP3 as an ID3v2.4 tag. Values are UTF-8 text and stay data: they are written
// into the file by a tag library and never reach the LAME command line.
#include <map>
#include <string>
#include <vector>

namespace host {

// Field name (as the tag library names them: "TITLE", "ARTIST", "ALBUM", "DATE", "TRACKNUMBER",
// "GENRE", "COMMENT") to its values; a field may hold several, as Vorbis comments allow.
using TagFields = std::map<std::string, std::vector<std::string>>;

// The fields of the input that have a value; empty when it has none or cannot be read.
TagFields ReadTags(const std::string& inputPath);

// Writes the fields into the ID3v2.4 tag of the MP3 file, keeping what the tag already holds
// under other names. Nothing to write is success. False with the reason when saving fails.
bool WriteTags(const std::string& mp3Path, const TagFields& fields, std::string* error);

}  // namespace host
