// enchost stopped by a signal halfway through: the real program on a long input, the real LAME
// (and a stand-in that stops reading), the signal sent as a user or a system would send it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "host_fixtures.h"

namespace {

namespace fs = std::filesystem;
using host_test::TempFolder;
using namespace std::chrono_literals;

// At these settings LAME takes seconds for two minutes of audio, time enough to interrupt it.
const std::string kSlowSettings = "-q 0 -b 320";

struct ProcessStat {
    char state = 0;
    int parent = -1;
    std::string started;  // the start time field, which tells a reused process number apart
};

ProcessStat ReadStat(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    ProcessStat stat;
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) return stat;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string skipped;
    fields >> stat.state >> stat.parent;
    for (int field = 5; field < 22; ++field) fields >> skipped;  // to field 22, the start time
    fields >> stat.started;
    return stat;
}

std::map<int, std::string> RunningChildrenOf(int parent) {
    std::map<int, std::string> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const ProcessStat stat = ReadStat(std::stoi(name));
        if (stat.parent == parent && stat.state != 'Z') children[std::stoi(name)] = stat.started;
    }
    return children;
}

bool StillRuns(int pid, const std::string& started) {
    const ProcessStat stat = ReadStat(pid);
    return stat.state != 0 && stat.state != 'Z' && stat.started == started;
}

// The built enchost as a process of its own group, as a shell starts a job, its output in files.
class Enchost {
  public:
    Enchost(const std::vector<std::string>& arguments, const TempFolder& logs)
        : out_(logs / "stdout.txt"), err_(logs / "stderr.txt") {
        std::vector<std::string> all = {ENCHOST_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (posix_spawn(&pid_, ENCHOST_PATH, &actions, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~Enchost() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    int Pid() const { return pid_; }

    // Waits until `count` children run at once, then a moment longer; every child seen is
    // remembered. False when enchost ended first.
    bool AwaitChildren(size_t count) {
        for (auto deadline = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < deadline;) {
            const std::map<int, std::string> running = RunningChildrenOf(pid_);
            seen_.insert(running.begin(), running.end());
            if (running.size() >= count) {
                std::this_thread::sleep_for(300ms);  // some output is written by now
                for (const auto& child : RunningChildrenOf(pid_)) seen_.insert(child);
                return true;
            }
            if (waitpid(pid_, &status_, WNOHANG) == pid_) return false;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // The exit status, -1 when it ended otherwise (killed by a signal); bounded against a hang.
    int Finish() {
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             std::chrono::steady_clock::now() < deadline;) {
            if (status_ >= 0 || waitpid(pid_, &status_, WNOHANG) == pid_) {
                return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "enchost did not end within a minute of the signal";
        return -2;
    }

    std::vector<int> ChildrenStillRunning() const {
        std::vector<int> running;
        for (const auto& [pid, started] : seen_) {
            if (StillRuns(pid, started)) running.push_back(pid);
        }
        return running;
    }
    std::string Out() const { return host_test::ReadBytes(out_); }
    std::string Err() const { return host_test::ReadBytes(err_); }

  private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = -1;
    std::set<std::pair<int, std::string>> seen_;
};

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class Interrupt : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        inputs_ = new TempFolder;
        const auto write = [](const std::string& name, double seconds) {
            ASSERT_TRUE(host_test::WriteSignal(*inputs_ / name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2,
                                               44100, static_cast<int64_t>(seconds * 44100),
                                               host_test::TonePerChannel(44100)));
        };
        write("long.wav", 120);
        write("other.wav", 120);
        write("short.wav", 1);
    }
    static void TearDownTestSuite() { delete inputs_; }

    static std::string Input(const std::string& name) { return *inputs_ / name; }

    // What every interrupted run must show: the status, one line on stderr, nothing but the
    // complete files in the output folder, and no LAME left running.
    void ExpectStopped(Enchost& run, int status, const std::string& line,
                       const std::set<std::string>& complete) {
        EXPECT_EQ(run.Finish(), status);
        EXPECT_EQ(run.Err(), line + "\n");
        EXPECT_EQ(Names(output.Path()), complete) << "a partial or temporary file was left";
        EXPECT_EQ(run.ChildrenStillRunning(), std::vector<int>{}) << "a LAME outlived enchost";
        for (const std::string& name : complete) {
            const host_test::Decoded decoded = host_test::DecodeMp3File(output / name);
            EXPECT_TRUE(decoded.ok && decoded.Frames() > 40000) << name;
        }
    }

    TempFolder output;
    TempFolder logs;
    static TempFolder* inputs_;
};

TempFolder* Interrupt::inputs_ = nullptr;

struct SignalCase {
    const char* name;
    int signal;
    bool toGroup;  // as a terminal sends Ctrl-C: to enchost and its LAME alike
    bool memory;
    int expectedStatus;
    const char* line;
};

TEST_F(Interrupt, EachStopSignalEndsTheRunWithNoPartialOutput) {
    const SignalCase cases[] = {
        {"ctrl_c", SIGINT, true, false, 130, "enchost: interrupted by SIGINT; no file is complete"},
        {"sigint_to_enchost_alone", SIGINT, false, true, 130,
         "enchost: interrupted by SIGINT; no file is complete"},
        {"sigterm", SIGTERM, false, false, 143,
         "enchost: interrupted by SIGTERM; no file is complete"},
        {"sigterm_memory", SIGTERM, false, true, 143,
         "enchost: interrupted by SIGTERM; no file is complete"},
        {"sighup", SIGHUP, false, false, 129,
         "enchost: interrupted by SIGHUP; no file is complete"},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {
            "encode",      "--settings",      kSlowSettings,     "-j", "2", "--output-dir",
            output.Path(), Input("long.wav"), Input("other.wav")};
        if (c.memory) arguments.push_back("--memory");
        Enchost run(arguments, logs);
        ASSERT_TRUE(run.AwaitChildren(2)) << run.Err();
        kill(c.toGroup ? -run.Pid() : run.Pid(), c.signal);
        ExpectStopped(run, c.expectedStatus, c.line, {});
    }
}

TEST_F(Interrupt, FilesFinishedBeforeTheSignalStayAndAreNamed) {
    Enchost run({"encode", "--settings", kSlowSettings, "--output-dir", output.Path(),
                 Input("short.wav"), Input("long.wav")},
                logs);
    for (int wait = 0; wait < 3000 && !fs::exists(output / "short.mp3"); ++wait)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(run.AwaitChildren(1)) << run.Err();  // the second file's LAME
    kill(-run.Pid(), SIGINT);
    ExpectStopped(run, 130, "enchost: interrupted by SIGINT; complete: " + (output / "short.mp3"),
                  {"short.mp3"});
}

TEST_F(Interrupt, ALameThatStopsReadingIsEnded) {
    // It takes no more input and never ends by itself: enchost is stuck writing to it.
    TempFolder pluginFolder;
    const std::string plugin = host_test::PluginWithStandInLame(pluginFolder, "exec sleep 600");
    Enchost run({"encode", "--plugin", plugin, "--output-dir", output.Path(), Input("long.wav")},
                logs);
    ASSERT_TRUE(run.AwaitChildren(1)) << run.Err();
    kill(run.Pid(), SIGTERM);
    ExpectStopped(run, 143, "enchost: interrupted by SIGTERM; no file is complete", {});
}

}  // namespace
