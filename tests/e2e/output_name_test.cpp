// Relative output names that look like LAME's options, converted by the real LAME in a scratch
// working folder: each must give an MP3 at exactly that name and nothing else.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "audio/wave_format.h"
#include "support/host_format.h"
#include "support/log_pipe.h"
#include "support/mp3_decoder.h"
#include "support/plugin_library.h"
#include "support/signal.h"
#include "support/stand_in_lame.h"

namespace {

namespace fs = std::filesystem;

// Works in a fresh folder of its own and returns to where it was.
class ScratchFolder {
  public:
    ScratchFolder()
        : previous_(fs::current_path()),
          folder_(fs::path(::testing::TempDir()) /
                  ("names_" + std::to_string(CurrentProcessId()))) {
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    ~ScratchFolder() {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Every file below the folder, relative to it.
    std::set<std::string> Files() const {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            if (entry.is_regular_file())
                files.insert(fs::relative(entry.path(), folder_).generic_string());
        return files;
    }

  private:
    fs::path previous_;
    fs::path folder_;
};

// What the trace shows of the name handed to LAME, once the file exists. Windows hands LAME the
// file's short name (Wine makes up short names of its own for names that are not 8.3), after
// the same ".\" in front of a leading dash.
std::string AsHandedToLame(const char* name, const char* onLinux) {
#ifdef _WIN32
    const std::wstring wide(name, name + std::strlen(name));
    wchar_t shortName[MAX_PATH];
    const DWORD length = GetShortPathNameW(wide.c_str(), shortName, MAX_PATH);
    const std::string narrow(shortName, shortName + length);
    return (std::strncmp(onLinux, "./", 2) == 0 ? ".\\" : "") + narrow;
#else
    (void)name;
    return onLinux;
#endif
}

TEST(OutputName, NamesThatLookLikeOptionsAreStillFiles) {
    struct Case {
        const char* name;
        const char* handedToLame;  // as the trace shows it
    } cases[] = {
        {"-x.mp3", "./-x.mp3"},
        {"-", "./-"},
        {"-o", "./-o"},
        {"--help", "./--help"},
        {"--tt=x", "./--tt=x"},
        {"-V9", "./-V9"},
        {"-S", "./-S"},
        {"--decode", "./--decode"},
        {"plain.mp3", "plain.mp3"},
        {"sub/-in-folder.mp3", "sub/-in-folder.mp3"},
    };
    PluginLibrary plugin;
    const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 22050, {440, 880});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        fs::create_directories("sub");
        LogPipe trace;
        const EncCreateRecord create{0, 0, trace.WriteEnd()};
        void* encoder = plugin.Create(&create);
        HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
        const std::u16string path(c.name, c.name + std::strlen(c.name));
        EncBeginRecord begin{0, path.c_str(), u"-V 5", &format};
        ASSERT_EQ(plugin.BeginConversion(encoder, &begin), 1);
        EncBlockRecord block{};
        block.data = const_cast<uint8_t*>(pcm.data());
        block.byteCount = static_cast<uint32_t>(pcm.size());
        block.lastBlock = 1;
        EXPECT_EQ(plugin.EncodeBlock(encoder, &block), 1);
        int32_t result = 0;
        EXPECT_EQ(plugin.EndConversion(encoder, 0, &result), 1);
        plugin.Destroy(encoder);

        EXPECT_EQ(scratch.Files(), std::set<std::string>{c.name});
        const DecodedAudio audio = DecodeMp3(ReadWholeFile(c.name));
        ASSERT_TRUE(audio.ok);
        EXPECT_EQ(audio.channels, 2);
        EXPECT_GE(audio.Frames(), 22050u - 1152);
        const std::string handed =
            std::string(" - \"") + AsHandedToLame(c.name, c.handedToLame) + "\"\r\n";
        const std::u16string traced = trace.Text();
        EXPECT_NE(traced.find(u"Lame encoder settings: -V 5 --noreplaygain -r --little-endian "
                              u"--bitwidth 16" +
                              std::u16string(handed.begin(), handed.end())),
                  std::u16string::npos)
            << std::string(traced.begin(), traced.end());
    }
}

}  // namespace
