// An exception that an export contains still leaves its error line: the host learns of the
// failure from the result, and the person reading its logs from the line.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/host_format.h"
#include "support/log_pipe.h"
#include "support/plugin_library.h"

namespace {

// The process's address space capped a little above what it uses now, for one scope, so that
// copying a text the host can hold fails as a larger one would on a host short of memory.
class AddressSpaceCap {
  public:
    explicit AddressSpaceCap(uint64_t headroomBytes) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit capped = saved_;
        capped.rlim_cur = MappedBytes() + headroomBytes;
        applied_ = MappedBytes() > 0 && setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    bool Applied() const { return applied_; }

  private:
    static uint64_t MappedBytes() {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
        }
        return 0;
    }
    rlimit saved_{};
    bool applied_ = false;
};

// The sanitiser's allocator ends the process where the ordinary one throws, and its shadow
// memory cannot live under an address-space cap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

class ContainedExceptions : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kUnderAddressSanitizer)
            GTEST_SKIP() << "allocation failure cannot be contained under the address sanitiser";
        const EncCreateRecord create{errors_.WriteEnd(), 0, trace_.WriteEnd()};
        encoder_ = plugin_.Create(&create);
        ASSERT_NE(encoder_, nullptr);
    }
    void TearDown() override {
        if (encoder_ != nullptr) {
            EXPECT_EQ(plugin_.Destroy(encoder_), 1);
        }
    }

    PluginLibrary plugin_;
    LogPipe trace_, errors_;
    void* encoder_ = nullptr;
};

TEST_F(ContainedExceptions, ATextTooLargeToCopyFailsTheExportWithALineNamingIt) {
    // Twice the headroom in bytes: the encoder's first copy of it cannot be had.
    constexpr uint64_t kHeadroom = 64ull << 20;
    const std::u16string huge(kHeadroom, u'a');
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    EncBeginRecord begin{0, u"[memory]", huge.c_str(), &format};
    EncValueRecord priority{0, 0, 0, huge.c_str()};
    struct Case {
        const char16_t* exportName;
        std::function<int32_t()> call;  // 0 is its failure
    } cases[] = {
        {u"ENC_BeginConversion", [&] { return plugin_.BeginConversion(encoder_, &begin); }},
        {u"ENC_Set", [&] { return plugin_.Set(encoder_, u"Priority", &priority); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.exportName, c.exportName + std::u16string_view(c.exportName).size()));
        trace_.Bytes();
        int32_t result;
        {
            AddressSpaceCap cap(kHeadroom);
            ASSERT_TRUE(cap.Applied());
            result = c.call();
        }
        EXPECT_EQ(result, 0);
        const std::u16string line = std::u16string(u"Out of memory in ") + c.exportName + u"\r\n";
        EXPECT_EQ(errors_.Text(), line);
        EXPECT_NE(trace_.Text().find(u"*** Error: " + line), std::u16string::npos);
    }
    int32_t ended = 0;
    EXPECT_EQ(plugin_.EndConversion(encoder_, 0, &ended), 1);
    EXPECT_EQ(ended, 1);

    // The encoder is still whole: its next conversion runs.
    begin.settings = u"-b 128";
    ASSERT_EQ(plugin_.BeginConversion(encoder_, &begin), 1);
    std::vector<uint8_t> silence(44100 * 4 / 10, 0);
    EncBlockRecord block{};
    block.data = silence.data();
    block.byteCount = static_cast<uint32_t>(silence.size());
    block.lastBlock = 1;
    EXPECT_EQ(plugin_.EncodeBlock(encoder_, &block), 1);
    EXPECT_GT(block.byteCount, 0u);
    EXPECT_EQ(plugin_.EndConversion(encoder_, 0, &ended), 1);
    EXPECT_EQ(errors_.Text(), u"");
}

}  // namespace
