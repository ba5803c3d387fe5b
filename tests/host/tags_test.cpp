// The input's tags in the MP3: written by libsndfile (and TagLib, for what libsndfile cannot
// write) into every container enchost reads, then read back from the ID3v2.4 tag with TagLib.
#include "host/tags.h"

#include <flacfile.h>
#include <gtest/gtest.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tpropertymap.h>
#include <xiphcomment.h>

#include "host_fixtures.h"

namespace {

using host::TagFields;
using host_test::RunHost;
using host_test::TempFolder;

// Quotes, dashes and option-like text that would change a command line; text beyond ASCII; a
// value longer than any line; a line break.
const TagFields kAllFields = {
    {"TITLE", {"He said \"stop\" -- it's 'done' $(true); --tt x \\"}},
    {"ARTIST", {"Sigur R\xC3\xB3s \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E -V 0"}},
    {"ALBUM", {[] {
         std::string text;
         for (int i = 0; i < 400; ++i) text += "\xCE\xA9-" + std::to_string(i) + " ";
         return text;
     }()}},
    {"DATE", {"2021-03-04"}},
    {"TRACKNUMBER", {"7/12"}},
    {"GENRE", {"Post-Rock"}},
    {"COMMENT", {"line one\nline two"}},
};

const std::pair<const char*, int> kSndfileIds[] = {
    {"TITLE", SF_STR_TITLE},    {"ARTIST", SF_STR_ARTIST},           {"ALBUM", SF_STR_ALBUM},
    {"DATE", SF_STR_DATE},      {"TRACKNUMBER", SF_STR_TRACKNUMBER}, {"GENRE", SF_STR_GENRE},
    {"COMMENT", SF_STR_COMMENT}};

// A short tone with the fields libsndfile stores for the format.
bool WriteTagged(const std::string& path, int format, const TagFields& fields) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    for (const auto& [name, id] : kSndfileIds) {
        const auto field = fields.find(name);
        if (field != fields.end() && sf_set_string(file, id, field->second.front().c_str()) != 0) {
            sf_close(file);
            return false;
        }
    }
    std::vector<short> samples(2 * 22050);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>((i % 100) * 200 - 10000);
    const bool written = sf_writef_short(file, samples.data(), 22050) == 22050;
    sf_close(file);
    return written;
}

// The seven fields of the MP3's ID3v2 tag; a failure when there is none, or when it is not v2.4.
TagFields Id3v2Fields(const std::string& path) {
    TagLib::MPEG::File file(path.c_str(), false);
    TagFields fields;
    if (!file.hasID3v2Tag()) {
        ADD_FAILURE() << path << " has no ID3v2 tag";
        return fields;
    }
    EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 4u);
    EXPECT_FALSE(file.hasID3v1Tag());
    const TagLib::PropertyMap properties = file.ID3v2Tag()->properties();
    for (const auto& [name, id] : kSndfileIds) {
        const auto found = properties.find(name);
        if (found == properties.end()) continue;
        for (const TagLib::String& value : found->second)
            fields[name].push_back(value.to8Bit(true));
    }
    return fields;
}

TagFields Only(std::initializer_list<const char*> names) {
    TagFields fields;
    for (const char* name : names) fields[name] = kAllFields.at(name);
    return fields;
}

struct FormatCase {
    const char* name;
    const char* file;
    int format;
    TagFields stored;  // what the container holds of kAllFields
};

class TagsOfEachFormat : public testing::TestWithParam<std::tuple<FormatCase, bool>> {};

TEST_P(TagsOfEachFormat, ArriveInTheMp3AsId3v24) {
    const auto& [c, memory] = GetParam();
    TempFolder folder;
    const std::string input = folder / c.file;
    ASSERT_TRUE(WriteTagged(input, c.format, c.stored));
    std::vector<std::string> arguments = {"encode", input, "-o", folder / "out.mp3"};
    if (memory) arguments.push_back("--memory");
    const auto run = RunHost(arguments);
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(Id3v2Fields(folder / "out.mp3"), c.stored);
    // The tag sits in front of the info frame, and players still find the exact length.
    EXPECT_EQ(host_test::DecodeMp3File(folder / "out.mp3").Frames(), 22050);
}

const FormatCase kFormats[] = {
    {"wav", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kAllFields},
    {"flac", "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kAllFields},
    {"ogg", "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kAllFields},
    {"caf", "a.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, kAllFields},
    // AIFF's text chunks hold a name, an author and annotations.
    {"aiff", "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, Only({"TITLE", "ARTIST", "COMMENT"})},
};

INSTANTIATE_TEST_SUITE_P(Formats, TagsOfEachFormat,
                         testing::Combine(testing::ValuesIn(kFormats), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<FormatCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_memory" : "_file");
                         });

// Old programs write WAV text in a Windows code page, here Latin-1. Such text can hold a byte
// pair that only looks like UTF-8 (an overlong form, an encoded surrogate): it is still Latin-1.
TEST(Tags, Latin1TextOfAWavIsReadAsText) {
    const struct {
        std::string stored;
        std::string read;
    } cases[] = {
        {"Caf\xE9 cr\xE8me", "Caf\xC3\xA9 cr\xC3\xA8me"},
        {"\xC0\xBF", "\xC3\x80\xC2\xBF"},
        {"d\xED\xA0\xB0", "d\xC3\xAD\xC2\xA0\xC2\xB0"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        ASSERT_TRUE(WriteTagged(folder / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                {{"TITLE", {c.stored}}}));
        EXPECT_EQ(host::ReadTags(folder / "a.wav"), (TagFields{{"TITLE", {c.read}}})) << c.stored;
    }
}

TEST(Tags, SeveralValuesAndAHundredKilobyteCommentSurvive) {
    TempFolder folder;
    const std::string input = folder / "a.flac";
    ASSERT_TRUE(WriteTagged(input, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {}));
    const std::string comment(100000, 'c');
    {
        TagLib::FLAC::File flac(input.c_str(), false);
        TagLib::Ogg::XiphComment* vorbis = flac.xiphComment(true);
        vorbis->addField("ARTIST", "First Artist", false);
        vorbis->addField("ARTIST", "Second Artist", false);
        vorbis->addField("COMMENT", comment);
        ASSERT_TRUE(flac.save());
    }
    ASSERT_EQ(RunHost({"encode", "--memory", input, "-o", folder / "out.mp3"}).status, 0);
    EXPECT_EQ(Id3v2Fields(folder / "out.mp3"),
              (TagFields{{"ARTIST", {"First Artist", "Second Artist"}}, {"COMMENT", {comment}}}));
}

TEST(Tags, NoTagIsWrittenWhenTurnedOffOrWhenTheInputHasNone) {
    TempFolder folder;
    ASSERT_TRUE(WriteTagged(folder / "tagged.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kAllFields));
    ASSERT_TRUE(WriteTagged(folder / "plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}));
    const std::vector<std::string> cases[] = {{"--no-tags", folder / "tagged.flac"},
                                              {folder / "plain.wav"}};
    for (const bool memory : {false, true}) {
        for (std::vector<std::string> arguments : cases) {
            arguments.insert(arguments.begin(), "encode");
            arguments.insert(arguments.end(), {"-o", folder / "out.mp3"});
            if (memory) arguments.push_back("--memory");
            ASSERT_EQ(RunHost(arguments).status, 0);
            // The file opens with LAME's first frame, not with a tag.
            EXPECT_EQ(static_cast<uint8_t>(host_test::ReadBytes(folder / "out.mp3").at(0)), 0xFF)
                << arguments.back() << " " << arguments[1];
        }
    }
}

TEST(Tags, AFileThatCannotBeWrittenIsAFailure) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(host::WriteTags(folder / "no such folder/out.mp3", kAllFields, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
