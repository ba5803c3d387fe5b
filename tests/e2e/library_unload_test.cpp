// A host may unload the plug-in as soon as ENC_Destroy has returned: no thread of the library may
// still be running its code then.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sched.h>
#endif

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/host_format.h"
#include "support/plugin_library.h"
#include "support/signal.h"

namespace {

#ifdef _WIN32
bool IsLoaded() {
    return GetModuleHandleW(L"mp3lame_plugin.dll") != nullptr;
}

// The Windows form of the same set-up: the whole process on the processor the host runs on
// (threads take the process's affinity, not their creator's) and the host's thread raised above
// them. Wine may not pass the raised priority on to the system; then, too, the race stays a race.
class HostAhead {
  public:
    HostAhead() {
        DWORD_PTR system = 0;
        GetProcessAffinityMask(GetCurrentProcess(), &saved_, &system);
        const DWORD_PTR one = DWORD_PTR{1} << GetCurrentProcessorNumber();
        pinned_ = (saved_ & one) != 0 && SetProcessAffinityMask(GetCurrentProcess(), one);
    }
    ~HostAhead() {
        Lower();
        SetProcessAffinityMask(GetCurrentProcess(), saved_);
    }
    HostAhead(const HostAhead&) = delete;
    HostAhead& operator=(const HostAhead&) = delete;

    bool Raise() {
        return pinned_ && SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    }
    void Lower() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL); }

  private:
    DWORD_PTR saved_ = 0;
    bool pinned_ = false;
};
#else
bool IsLoaded() {
    void* handle = dlopen(MP3_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// The host's thread shares one processor with the library's threads and, while it is raised,
// runs ahead of them whenever it is ready. A library thread that tells the host it has ended and
// still has code to run is then overtaken: the host destroys and unloads before that code runs,
// and the thread resumes in unmapped code. Without the rights to raise it, the race stays a race.
class HostAhead {
  public:
    HostAhead() {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        const int cpu = sched_getcpu();
        CPU_SET(cpu >= 0 ? cpu : 0, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~HostAhead() {
        Lower();
        sched_setaffinity(0, sizeof saved_, &saved_);
    }
    HostAhead(const HostAhead&) = delete;
    HostAhead& operator=(const HostAhead&) = delete;

    // Only after the library's threads exist: they would inherit the raised policy.
    bool Raise() {
        const sched_param lowest{sched_get_priority_min(SCHED_FIFO)};
        return pinned_ && sched_setscheduler(0, SCHED_FIFO, &lowest) == 0;
    }
    void Lower() {
        const sched_param none{0};
        sched_setscheduler(0, SCHED_OTHER, &none);
    }

  private:
    cpu_set_t saved_{};
    bool pinned_ = false;
};
#endif

enum class Ending { LastBlock, Cancelled };

// One memory conversion, ENC_Destroy and the unload at once; then the library's threads get the
// processor while it is unloaded.
void ConvertDestroyAndUnload(HostAhead& host, Ending ending, const std::vector<uint8_t>& pcm) {
    auto plugin = std::make_unique<PluginLibrary>();
    const EncCreateRecord create{0, 0, 0};
    void* encoder = plugin->Create(&create);
    ASSERT_NE(encoder, nullptr);
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    EncBeginRecord begin{0, u"[memory]", u"-b 128", &format};
    ASSERT_EQ(plugin->BeginConversion(encoder, &begin), 1);
    host.Raise();
    std::vector<uint8_t> bytes = pcm;
    EncBlockRecord block{};
    block.data = bytes.data();
    block.byteCount = static_cast<uint32_t>(bytes.size());
    block.lastBlock = ending == Ending::LastBlock ? 1 : 0;
    EXPECT_EQ(plugin->EncodeBlock(encoder, &block), 1);
    int32_t result = 0;
    EXPECT_EQ(plugin->EndConversion(encoder, 0, &result), 1);
    EXPECT_EQ(plugin->Destroy(encoder), 1);
    plugin.reset();
    host.Lower();
    EXPECT_FALSE(IsLoaded());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(LibraryUnload, RightAfterDestroyOfAMemoryConversion) {
    ASSERT_FALSE(IsLoaded());
    const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 4410, {440.0, 660.0});
    HostAhead host;
    for (Ending ending : {Ending::LastBlock, Ending::Cancelled}) {
        for (int round = 0; round < 50 && !HasFailure(); ++round) {
            ConvertDestroyAndUnload(host, ending, pcm);
        }
    }
}

}  // namespace
