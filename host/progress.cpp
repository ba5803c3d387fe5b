/*
 * Keeps one bar line per running job at the bottom of a terminal, with messages scrolling above.
 * Jobs call Start, then Advance and Finish with the index it gave; these only change the slots and
 * set dirty_, while the painter thread in Loop does the regular drawing. One mutex guards the
 * slots, the stream and the count of drawn lines, and Clear and Redraw rely on the caller holding
 * it. Without a terminal there is no painter, and only messages are written.
 */
#include "host/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace host {
namespace {

constexpr auto kPaintInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 24;

std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

ProgressBoard::ProgressBoard(std::ostream& out, bool terminal, int slots, int columns)
    : out_(out),
      terminal_(terminal),
      columns_(std::max(columns, 20)),
      slots_(static_cast<size_t>(std::max(slots, 1))) {
    // Started in the body, when all the members the thread uses are constructed.
    if (terminal_) painter_ = std::thread([this] { Loop(); });
}

ProgressBoard::~ProgressBoard() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so that Loop cannot miss the wake-up between testing the flag and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    // The lock has to be free here, because Loop must take it again to leave its wait.
    if (painter_.joinable()) painter_.join();
    std::lock_guard<std::mutex> guard(lock_);
    Clear();
    out_.flush();
}

double ProgressBoard::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int ProgressBoard::Start(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    auto free =
        std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.busy; });
    // More jobs than slots make the list grow. Callers hold an index because growth may move the
    // elements.
    if (free == slots_.end()) free = slots_.insert(slots_.end(), Slot{});
    *free = Slot{true, name, 0, -1, 0, Now()};
    dirty_ = true;
    return static_cast<int>(free - slots_.begin());
}

void ProgressBoard::Advance(int slot, int64_t frames, int64_t totalFrames, uint32_t sampleRate) {
    std::lock_guard<std::mutex> guard(lock_);
    Slot& entry = slots_.at(static_cast<size_t>(slot));
    // A running total that replaces the old one, not an increment.
    entry.frames = frames;
    entry.totalFrames = totalFrames;
    entry.sampleRate = sampleRate;
    dirty_ = true;
}

void ProgressBoard::Finish(int slot) {
    std::lock_guard<std::mutex> guard(lock_);
    slots_.at(static_cast<size_t>(slot)).busy = false;
    // Makes Loop paint once more even when no job is left, which erases the last bar.
    dirty_ = true;
}

void ProgressBoard::Message(const std::string& line) {
    std::lock_guard<std::mutex> guard(lock_);
    // The bars go first, so that the line takes their place and they are redrawn below it.
    Clear();
    out_ << line << '\n';
    if (terminal_) Redraw();
    out_.flush();
}

// For example, 441000 of 882000 frames at 44100 Hz after 2 seconds give " 50%", 12 of 24 marks and
// "5.0x", as 10 seconds of audio took 2.
std::string ProgressBoard::BarLine(const std::string& name, int64_t frames, int64_t totalFrames,
                                   uint32_t sampleRate, double elapsedSeconds, int columns) {
    std::string line;
    if (totalFrames > 0) {
        // The clamp keeps filled within 0 to 24; beyond that the count of dots would go negative
        // and turn huge in the cast.
        const double fraction =
            std::clamp(static_cast<double>(frames) / static_cast<double>(totalFrames), 0.0, 1.0);
        const int filled = static_cast<int>(fraction * kBarWidth);
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
        line = std::string(percent) + " [" + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] ";
    } else {
        // Until the first block the length may not be known yet; after it, it is truly unknown.
        line = "     [" + std::string(kBarWidth, frames > 0 ? '?' : '.') + "] ";
    }
    const double audioSeconds = sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0;
    // No speed in the first 50 ms, where dividing by a tiny time would give a wild figure.
    const std::string speed =
        elapsedSeconds > 0.05 ? Fixed(audioSeconds / elapsedSeconds, 1) + "x" : "";
    line += speed.empty() ? "" : speed + "  ";
    line += name;
    // Kept one short of the width, 79 for 80 columns: a wrapped line would take two rows where
    // Clear counts one.
    if (static_cast<int>(line.size()) >= columns) line.resize(static_cast<size_t>(columns - 1));
    return line;
}

void ProgressBoard::Clear() {
    // Also keeps escape codes out of output that is not a terminal, since nothing is drawn there.
    if (drawnLines_ == 0) return;
    // Back to the first bar line, then erase to the end of the screen.
    out_ << "\x1b[" << drawnLines_ << "F\x1b[J";
    drawnLines_ = 0;
}

void ProgressBoard::Redraw() {
    Clear();
    const double now = Now();
    for (const Slot& slot : slots_) {
        if (!slot.busy) continue;
        out_ << BarLine(slot.name, slot.frames, slot.totalFrames, slot.sampleRate,
                        now - slot.startSeconds, columns_)
             << '\n';
        ++drawnLines_;
    }
    out_.flush();
    dirty_ = false;
}

void ProgressBoard::Loop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        // The wait gives up the lock while it sleeps. Only stopping_ ends it early, so frequent
        // Advance calls do not cause extra repaints.
        wake_.wait_for(guard, kPaintInterval, [this] { return stopping_; });
        // The speed figure moves even when no block arrived, so repaint while anything runs.
        const bool anyBusy =
            std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.busy; });
        // Once stopping, the screen is left to the destructor, which erases the bars after the
        // join.
        if (!stopping_ && (dirty_ || anyBusy)) Redraw();
    }
}

}  // namespace host
