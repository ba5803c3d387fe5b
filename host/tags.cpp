#include "host/tags.h"

#include <fileref.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mpegfile.h>
#include <sndfile.h>
#include <tpropertymap.h>
#include <wavfile.h>

#include <memory>

#include "host/text.h"

namespace host {
namespace {

struct Field {
    const char* name;
    int sndfileId;
};

constexpr Field kFields[] = {
    {"TITLE", SF_STR_TITLE},    {"ARTIST", SF_STR_ARTIST},           {"ALBUM", SF_STR_ALBUM},
    {"DATE", SF_STR_DATE},      {"TRACKNUMBER", SF_STR_TRACKNUMBER}, {"GENRE", SF_STR_GENRE},
    {"COMMENT", SF_STR_COMMENT}};

// The text chunks of WAV and AIFF carry no encoding: UTF-8 when the bytes are, else Latin-1.
std::string TextOfBytes(const std::string& bytes) {
    if (IsUtf8(bytes)) return bytes;
    return TagLib::String(bytes, TagLib::String::Latin1).to8Bit(true);
}

// TagLib would drop INFO text that is not UTF-8, which older programs wrote in Latin-1.
class InfoText final : public TagLib::RIFF::Info::StringHandler {
  public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        const std::string bytes(data.data(), data.size());
        return TagLib::String(TextOfBytes(bytes.substr(0, bytes.find('\0'))), TagLib::String::UTF8);
    }
};

// The INFO chunk of a WAV, read as stored: TagLib's generic view of it keeps only the year of a
// date and the number of "7/12".
void AddInfoChunkFields(const TagLib::RIFF::Info::Tag& info, TagFields& fields) {
    static const std::pair<const char*, const char*> kChunks[] = {
        {"INAM", "TITLE"},       {"IART", "ARTIST"},      {"IPRD", "ALBUM"}, {"ICRD", "DATE"},
        {"ITRK", "TRACKNUMBER"}, {"IPRT", "TRACKNUMBER"}, {"IGNR", "GENRE"}, {"ICMT", "COMMENT"}};
    const TagLib::RIFF::Info::FieldListMap chunks = info.fieldListMap();
    for (const auto& [chunk, name] : kChunks) {
        const auto found = chunks.find(chunk);
        if (found != chunks.end() && !found->second.isEmpty() && fields.count(name) == 0) {
            fields[name] = {found->second.to8Bit(true)};
        }
    }
}

void AddProperties(const TagLib::PropertyMap& properties, TagFields& fields) {
    for (const Field& field : kFields) {
        const auto found = properties.find(field.name);
        if (found == properties.end() || fields.count(field.name) != 0) continue;
        std::vector<std::string> values;
        for (const TagLib::String& value : found->second) {
            if (!value.isEmpty()) values.push_back(value.to8Bit(true));
        }
        if (!values.empty()) fields[field.name] = values;
    }
}

// TagLib reads the Vorbis comments of FLAC and Ogg, the ID3 chunks of WAV and AIFF and the INFO
// chunk of WAV, each value however long.
void AddTagLibFields(const std::string& path, TagFields& fields) {
    static const InfoText infoText;
    static const bool handlerSet = (TagLib::RIFF::Info::Tag::setStringHandler(&infoText), true);
    (void)handlerSet;
    const TagLib::FileRef file(path.c_str(), false);
    if (file.isNull()) return;
    auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file.file());
    if (wav == nullptr) return AddProperties(file.file()->properties(), fields);
    if (wav->hasID3v2Tag()) AddProperties(wav->ID3v2Tag()->properties(), fields);
    if (wav->hasInfoTag()) AddInfoChunkFields(*wav->InfoTag(), fields);
}

// libsndfile reads what TagLib does not: the strings of CAF and the text chunks of AIFF. (It
// drops the strings of a WAV past a few kilobytes, which TagLib has read before.)
void AddSndfileFields(const std::string& path, TagFields& fields) {
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info),
                                                           sf_close);
    if (!file) return;
    for (const Field& field : kFields) {
        const char* value = sf_get_string(file.get(), field.sndfileId);
        if (value != nullptr && *value != '\0' && fields.count(field.name) == 0) {
            fields[field.name] = {TextOfBytes(value)};
        }
    }
}

}  // namespace

TagFields ReadTags(const std::string& inputPath) {
    TagFields fields;
    AddTagLibFields(inputPath, fields);
    AddSndfileFields(inputPath, fields);
    return fields;
}

bool WriteTags(const std::string& mp3Path, const TagFields& fields, std::string* error) {
    if (fields.empty()) return true;
    TagLib::MPEG::File file(mp3Path.c_str(), false);
    if (!file.isValid()) {
        *error = "cannot open it to write the tags";
        return false;
    }
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    TagLib::PropertyMap properties = tag->properties();
    for (const auto& [name, values] : fields) {
        TagLib::StringList list;
        for (const std::string& value : values)
            list.append(TagLib::String(value, TagLib::String::UTF8));
        properties.replace(name, list);
    }
    tag->setProperties(properties);
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate)) {
        *error = "cannot write the tags";
        return false;
    }
    return true;
}

}  // namespace host
