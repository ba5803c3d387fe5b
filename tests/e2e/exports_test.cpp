// The plug-in as a host sees it: loaded with dlopen, driven only through its exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "support/log_pipe.h"
#include "support/plugin_library.h"

namespace {

// Calls the plug-in's exports as a host would and checks return values, the fields left in the
// records and the text written to the logs. The fixture gives each test its own encoder, with one
// pipe for errors and one for the trace, while the ExportTable tests use the library without an
// encoder. Calls add to the trace in order, so an extra or moved call in a test changes the text
// it must expect.
class Exports : public ::testing::Test {
  protected:
    void SetUp() override {
        const EncCreateRecord record{errors_.WriteEnd(), 0x1234, trace_.WriteEnd()};
        encoder_ = plugin_.Create(&record);
        ASSERT_NE(encoder_, nullptr);
    }
    // Runs before the members are destroyed, so the encoder goes while the library is loaded and
    // the pipes exist. It also runs when SetUp failed, and Destroy answers 1 for a null encoder
    // too.
    void TearDown() override { EXPECT_EQ(plugin_.Destroy(encoder_), 1); }

    PluginLibrary plugin_;
    LogPipe trace_;
    LogPipe errors_;
    void* encoder_ = nullptr;
};

TEST(ExportTable, ExactlyTheNineEncoderFunctions) {
    // Lists only the dynamic symbols the library defines itself, not those it imports; the quotes
    // allow spaces in the path.
    const std::string command = std::string("nm -D --defined-only '") + MP3_PLUGIN_PATH + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, pipe.get()) != nullptr) {
        char address[64], type[8], name[400];
        // A line counts only with all three fields, address, type and name. Each width is one less
        // than its array, to leave room for the terminator.
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) symbols.insert(name);
    }
    const std::set<std::string> expected = {"ENC_Create",
                                            "ENC_Destroy",
                                            "ENC_Set",
                                            "ENC_Get",
                                            "ENC_ShowConfigBit",
                                            "ENC_RemoveConfigBit",
                                            "ENC_BeginConversion",
                                            "ENC_EncodeBlock",
                                            "ENC_EndConversion"};
    // Comparing whole sets catches an extra export as well as a lacking one. If nm cannot run, the
    // set is empty and this fails.
    EXPECT_EQ(symbols, expected);
}

TEST(ExportTable, NullEncoderHandles) {
    PluginLibrary plugin;
    EncValueRecord value{};
    EncBeginRecord begin{};
    EncBlockRecord block{};
    // A value that neither success nor failure would write, so the check below shows that the call
    // left it alone.
    int32_t result = 7;
    EXPECT_EQ(plugin.Destroy(nullptr), 1);
    EXPECT_EQ(plugin.Set(nullptr, u"Priority", &value), 0);
    EXPECT_EQ(plugin.Get(nullptr, u"Extension", &value), 0);
    EXPECT_EQ(plugin.ShowConfigBit(nullptr, 0, 0, 0, u""), 0u);
    EXPECT_EQ(plugin.RemoveConfigBit(nullptr, 0), nullptr);
    EXPECT_EQ(plugin.BeginConversion(nullptr, &begin), 0);
    EXPECT_EQ(plugin.EncodeBlock(nullptr, &block), 0);
    EXPECT_EQ(plugin.EndConversion(nullptr, 0, &result), 0);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(value.text, nullptr);
}

// The return value tells nothing about success, so the trace is what is compared: one line for
// each call, whatever the key or record. A null key is traced as an empty name, leaving just the
// two spaces before the bracket.
TEST_F(Exports, SetStoresOnlyPriorityAndAlwaysReturnsZero) {
    EncValueRecord value{};
    value.text = u"IDLE";
    EXPECT_EQ(plugin_.Set(encoder_, u"Priority", &value), 0);
    EXPECT_EQ(plugin_.Set(encoder_, u"priority", &value), 0);
    EXPECT_EQ(plugin_.Set(encoder_, u"Other", nullptr), 0);
    EXPECT_EQ(plugin_.Set(encoder_, u"Priority", nullptr), 0);
    EXPECT_EQ(plugin_.Set(encoder_, nullptr, &value), 0);
    EXPECT_EQ(
        trace_.Text(),
        u"Priority  [clEncoder::Set]\r\npriority  [clEncoder::Set]\r\nOther  [clEncoder::Set]\r\n"
        u"Priority  [clEncoder::Set]\r\n  [clEncoder::Set]\r\n");
    EXPECT_EQ(errors_.Text(), u"");
}

TEST_F(Exports, GetAnswersItsKeysCaseSensitively) {
    struct Case {
        const char16_t* key;
        int32_t result;
        const char16_t* text;  // null: the record's text stays untouched
    } cases[] = {
        {u"Extension", 1, u".mp3"},
        {u"extension", 0, nullptr},
        {u"Copyright License", 1,
         u"MPEG Layer-3 audio coding technology licensed from Fraunhofer IIS and Thomson."},
        {u"NeedHQAudio", 1, nullptr},
        {u"Options", 0, nullptr},
        {u"Unknown", 0, nullptr},
        {u"", 0, nullptr},
    };
    std::u16string expectedTrace;
    for (const auto& c : cases) {
        const char16_t untouched[] = u"untouched";
        // Both output fields start with marker values, so a key that should not write them is
        // caught if it does.
        EncValueRecord value{0, 0, -1, untouched};
        EXPECT_EQ(plugin_.Get(encoder_, c.key, &value), c.result) << std::u16string(c.key).size();
        EXPECT_EQ(std::u16string(value.text), c.text != nullptr ? c.text : untouched);
        EXPECT_EQ(value.numberOut, -1);
        expectedTrace += std::u16string(c.key) + u"  [clEncoder::Get]\r\n";
    }
    // A null key with a null record is refused, yet still leaves its trace line.
    EXPECT_EQ(plugin_.Get(encoder_, nullptr, nullptr), 0);
    expectedTrace += u"  [clEncoder::Get]\r\n";
    EXPECT_EQ(trace_.Text(), expectedTrace);
}

// The estimate's own rules are the host-queries tests' table; here, only how the record carries
// them: the duration in, the size out, both 64 bits with their sign, the settings read and left.
TEST_F(Exports, EstimatedFileSizeTravelsInTheValueRecord) {
    // Kilobits a second times milliseconds gives bits, so 320 * 60000 / 8 = 2400000 bytes. The -V
    // 2 rows come out at 190 kbit/s: -8 ms gives -190 bytes, and 2^40 ms would not fit in 32 bits.
    // Null settings give 160 kbit/s.
    struct Case {
        const char16_t* settings;
        int64_t milliseconds;
        int64_t bytes;
    } cases[] = {{u"-b 320", 60000, 2400000},
                 {u"-V 2", int64_t{1} << 40, 26113401159680},
                 {u"-V 2", -8, -190},
                 {nullptr, 1000, 20000}};
    for (const auto& c : cases) {
        EncValueRecord value{0, c.milliseconds, 0, c.settings};
        EXPECT_EQ(plugin_.Get(encoder_, u"GetEstimatedFileSize", &value), 1);
        EXPECT_EQ(value.numberOut, c.bytes);
        EXPECT_EQ(value.numberIn, c.milliseconds);
        // Compares the pointers, not the characters: the record must still point at the caller's
        // own text.
        EXPECT_EQ(value.text, c.settings);
    }
    EXPECT_EQ(plugin_.Get(encoder_, u"GetEstimatedFileSize", nullptr), 0);
}

TEST_F(Exports, PanelCallsTraceAndTheSettingsTextOutlivesOtherAnswers) {
    EXPECT_EQ(plugin_.ShowConfigBit(encoder_, 0, 10, 20, u"-V 2"), 0u);
    // This value gets an answer but no trace: the text expected below has only one RemoveConfigBit
    // pair for the two calls.
    const char16_t* quiet = plugin_.RemoveConfigBit(encoder_, -123);
    ASSERT_NE(quiet, nullptr);
    const char16_t* panel = plugin_.RemoveConfigBit(encoder_, 0);
    ASSERT_NE(panel, nullptr);
    EncValueRecord value{};
    ASSERT_EQ(plugin_.Get(encoder_, u"Extension", &value), 1);
    EXPECT_NE(value.text, panel);
    // Read after the Get call on purpose, since the panel's text must survive a later answer.
    EXPECT_EQ(std::u16string(panel), u"");
    EXPECT_EQ(trace_.Text(),
              u"->->  [clEncoder::ShowConfigBit]\r\n<-<-  [clEncoder::ShowConfigBit]\r\n"
              u"->->  [clEncoder::RemoveConfigBit]\r\n<-<-  [clEncoder::RemoveConfigBit]\r\n"
              u"Extension  [clEncoder::Get]\r\n");
}

TEST_F(Exports, TraceLinesAreUtf16LittleEndianBytes) {
    EncValueRecord value{};
    plugin_.Get(encoder_, u"NeedHQAudio", &value);
    // The length is passed because the text holds zero bytes and would otherwise end after the
    // first letter. It is 31 units of two bytes, with no byte order mark in front.
    const std::string expected(
        "N\0e\0e\0d\0H\0Q\0A\0u\0d\0i\0o\0 \0 "
        "\0[\0c\0l\0E\0n\0c\0o\0d\0e\0r\0:\0:\0G\0e\0t\0]\0\r\0\n\0",
        62);
    EXPECT_EQ(trace_.Bytes(), expected);
}

}  // namespace
