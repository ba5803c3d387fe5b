// The settings panel of the Windows DLL, driven with real input: enchost.exe configure runs under
// Wine on a virtual display of the test's own, xdotool moves the mouse and presses keys there, and
// the settings string that enchost.exe prints when its window closes must hold every change. The
// program prints where the panel's controls are, so nothing here hard-codes a position.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/windows_build.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using windows_build::ShellQuoted;

// Generous: Wine's first window in a fresh server takes seconds on a loaded machine.
constexpr auto kWindowWait = std::chrono::seconds(60);

pid_t Spawn(const std::vector<std::string>& words, int out, int err) {
    const pid_t child = fork();
    if (child != 0) return child;
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int none = open("/dev/null", O_RDWR);
    dup2(none, 0);
    dup2(out >= 0 ? out : none, 1);
    dup2(err >= 0 ? err : none, 2);
    setpgid(0, 0);  // its own group, so that everything Wine started ends with it
    execvp(argv[0], argv.data());
    _exit(127);
}

void EndGroup(pid_t child) {
    if (child <= 0) return;
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// An Xvfb of the test's own, so that real input never reaches a person's desktop.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(numberPipe[0]);
            const std::string fd = std::to_string(numberPipe[1]);
            const int none = open("/dev/null", O_RDWR);
            dup2(none, 1);
            dup2(none, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "1280x1024x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numberPipe[1]);
        std::string number;
        pollfd wait{numberPipe[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 20000) > 0 && read(numberPipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(numberPipe[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return name_; }

    // xdotool's words run on this display; false when it failed.
    bool Input(const std::string& words) const {
        return std::system(("DISPLAY=" + name_ + " xdotool " + words + " >/dev/null 2>&1").c_str()) == 0;
    }
    // The whole screen as a PNG under the Windows build's screenshots folder.
    void Screenshot(const fs::path& build, const std::string& name) const {
        const fs::path folder = build / "screenshots";
        fs::create_directories(folder);
        std::system(("DISPLAY=" + name_ + " import -window root " +
                     ShellQuoted((folder / (name + ".png")).string()) + " >/dev/null 2>&1")
                        .c_str());
    }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Rectangle {
    int left = 0, top = 0, width = 0, height = 0;
    int CentreX() const { return left + width / 2; }
    int CentreY() const { return top + height / 2; }
};

// enchost.exe configure under Wine, its position lines read as they come.
class ConfigureRun {
  public:
    ConfigureRun(const fs::path& build, const std::string& display, const std::string& settings) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        const std::vector<std::string> words = windows_build::EnchostCommand(
            build, {"configure", "--positions", "--settings", settings}, {"DISPLAY=" + display});
        child_ = Spawn(words, out[1], err[1]);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
        fcntl(err_, F_SETFL, O_NONBLOCK);
    }
    ~ConfigureRun() {
        if (child_ > 0 && !ended_) EndGroup(child_);
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    ConfigureRun(const ConfigureRun&) = delete;
    ConfigureRun& operator=(const ConfigureRun&) = delete;

    // Waits until the window's control has been reported; false after the bound.
    bool WaitFor(const std::string& window, int id) {
        const auto deadline = Clock::now() + kWindowWait;
        while (positions_.count(Key(window, id)) == 0) {
            if (Clock::now() > deadline || !Read(100)) return positions_.count(Key(window, id)) != 0;
        }
        return true;
    }
    // Whether it has been reported so far; the entries of one list come all at once.
    bool Has(const std::string& window, int id) const { return positions_.count(Key(window, id)) != 0; }
    Rectangle At(const std::string& window, int id) const {
        const auto found = positions_.find(Key(window, id));
        return found == positions_.end() ? Rectangle{} : found->second;
    }
    // An open list reports its entries again each time it opens.
    void ForgetList() {
        for (auto at = positions_.begin(); at != positions_.end();)
            at = at->first.rfind("list ", 0) == 0 ? positions_.erase(at) : std::next(at);
    }
    // The exit status once the program has ended, -1 when it did not within the bound.
    int Finish() {
        const auto deadline = Clock::now() + kWindowWait;
        int status = 0;
        while (waitpid(child_, &status, WNOHANG) == 0) {
            Read(50);
            if (Clock::now() > deadline) return -1;
        }
        ended_ = true;
        while (Read(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The settings line enchost printed, without its line end.
    std::string Printed() const {
        std::string text = output_;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    const std::string& Diagnostics() const { return diagnostics_; }

  private:
    static std::string Key(const std::string& window, int id) { return window + " " + std::to_string(id); }

    // Takes what both pipes hold, waiting up to milliseconds; false when both have closed.
    bool Read(int milliseconds) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        poll(fds, 2, milliseconds);
        bool open = false;
        char buffer[4096];
        for (const auto& [fd, text] : {std::pair{out_, &output_}, std::pair{err_, &errorText_}}) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) text->append(buffer, static_cast<size_t>(got));
            if (got != 0) open = true;
        }
        TakeLines();
        return open;
    }
    void TakeLines() {
        for (size_t end; (end = errorText_.find('\n')) != std::string::npos; errorText_.erase(0, end + 1)) {
            std::istringstream line(errorText_.substr(0, end));
            std::string word, window;
            int id = 0;
            Rectangle r;
            if (line >> word >> window >> id >> r.left >> r.top >> r.width >> r.height && word == "position") {
                positions_[Key(window, id)] = r;
            } else {
                diagnostics_ += errorText_.substr(0, end + 1);
            }
        }
    }

    pid_t child_ = -1;
    bool ended_ = false;
    int out_ = -1, err_ = -1;
    std::string output_, errorText_, diagnostics_;
    std::map<std::string, Rectangle> positions_;
};

std::string Click(const Rectangle& r) {
    return "mousemove --sync " + std::to_string(r.CentreX()) + " " + std::to_string(r.CentreY()) + " click 1";
}

// Keys go to the window under the pointer: no window manager hands out the focus here.
std::string PointAt(const Rectangle& r) {
    return "mousemove --sync " + std::to_string(r.left + 2) + " " + std::to_string(r.top + 2);
}

// Waits until the prefix's Wine server has ended. A server keeps the display it started with for
// every process of the prefix: one started without a display, or on a display that is gone, would
// keep the panel from appearing.
void AwaitWineServerEnd(const fs::path& build) {
    std::system(("env WINEPREFIX=" + ShellQuoted((build / "wine").string()) +
                 " wineserver -w >/dev/null 2>&1").c_str());
}

class WindowsHostConfigure : public testing::Test {
  protected:
    // One display for the suite, outlived by the Wine server of its runs.
    static void SetUpTestSuite() {
        if (!windows_build::Missing(windows_build::Folder(), kTools).empty()) return;
        AwaitWineServerEnd(windows_build::Folder());
        display_ = new VirtualDisplay;
    }
    static void TearDownTestSuite() {
        if (display_ == nullptr) return;
        AwaitWineServerEnd(windows_build::Folder());
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        if (const std::string missing = windows_build::Missing(build_, kTools); !missing.empty())
            GTEST_SKIP() << missing;
        ASSERT_TRUE(display_ != nullptr && !display_->Name().empty()) << "Xvfb did not start";
    }

    static inline const std::vector<std::string> kTools = {"Xvfb", "xdotool", "import", "wineserver"};
    static inline VirtualDisplay* display_ = nullptr;
    const fs::path build_ = windows_build::Folder();
};

TEST_F(WindowsHostConfigure, MouseAndKeysChangeEveryOptionThePrintedStringHolds) {
    ConfigureRun run(build_, display_->Name(), "");
    ASSERT_TRUE(run.WaitFor("panel", 1011)) << run.Diagnostics();
    display_->Screenshot(build_, "configure_panel");

    // The mode list opened with the mouse, "Constant Bit Rate (CBR)" picked from it.
    ASSERT_TRUE(display_->Input(Click(run.At("panel", 1003))));
    ASSERT_TRUE(run.WaitFor("list", 1)) << run.Diagnostics();
    display_->Screenshot(build_, "configure_mode_list_open");
    ASSERT_TRUE(display_->Input(Click(run.At("list", 1))));
    // Tab passes "Advanced" and reaches the slider; three steps right from 160 kbit/s is 256.
    ASSERT_TRUE(display_->Input(PointAt(run.At("panel", 0)) + " key --delay 100 Tab Tab Right Right Right"));
    // Back to "Advanced", pressed with Space.
    ASSERT_TRUE(display_->Input("key --delay 100 shift+Tab space"));
    ASSERT_TRUE(run.WaitFor("dialog", 1014)) << run.Diagnostics();
    display_->Screenshot(build_, "configure_advanced");
    // Resting on "Copyright" past the tooltip's delay of one second shows its tooltip.
    ASSERT_TRUE(display_->Input("mousemove --sync " + std::to_string(run.At("dialog", 1014).CentreX()) +
                                " " + std::to_string(run.At("dialog", 1014).CentreY()) + " sleep 1.8"));
    display_->Screenshot(build_, "configure_tooltip");

    ASSERT_TRUE(display_->Input(Click(run.At("dialog", 1014))));  // "Copyright"
    run.ForgetList();
    ASSERT_TRUE(display_->Input(Click(run.At("dialog", 1017))));  // the frequency list
    ASSERT_TRUE(run.WaitFor("list", 0)) << run.Diagnostics();
    display_->Screenshot(build_, "configure_frequency_list_open");
    // 48 kHz is the last entry: clicked when the open list shows it, else reached with End.
    ASSERT_TRUE(display_->Input(run.Has("list", 9) ? Click(run.At("list", 9)) : "key End Return"));
    ASSERT_TRUE(display_->Input(Click(run.At("dialog", 1019))));
    ASSERT_TRUE(display_->Input("type --delay 30 -- " + ShellQuoted("--tt \"My Song\"")));
    // From the edit box Tab reaches OK, and Enter presses it.
    ASSERT_TRUE(display_->Input(PointAt(run.At("dialog", 0)) + " key --delay 100 Tab Return"));
    ASSERT_TRUE(display_->Input(PointAt(run.At("panel", 0)) + " key --delay 300 Escape"));

    ASSERT_EQ(run.Finish(), 0) << run.Diagnostics();
    EXPECT_EQ(run.Printed(), "-b 256 -freq=\"48000\" -copyright_bit=\"1\" "
                             "--extracli=\"--tt {_lameqt_}My Song{_lameqt_}\"")
        << run.Diagnostics();
}

TEST_F(WindowsHostConfigure, TheCloseBoxEndsItWithTheSettingsAsOpened) {
    ConfigureRun run(build_, display_->Name(), "-b 128 --abr -q 7");
    ASSERT_TRUE(run.WaitFor("host", 0)) << run.Diagnostics();
    ASSERT_TRUE(run.WaitFor("panel", 1011)) << run.Diagnostics();
    const Rectangle host = run.At("host", 0);
    // Wine draws the caption itself here: its close box sits at the frame's top right corner.
    const Rectangle closeBox{host.left + host.width - 20, host.top + 4, 14, 14};
    ASSERT_TRUE(display_->Input(Click(closeBox)));
    ASSERT_EQ(run.Finish(), 0) << run.Diagnostics();
    EXPECT_EQ(run.Printed(), "-b 128 --abr -q 7");
}

}  // namespace
