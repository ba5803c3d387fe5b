#pragma once
// Per-job progress bars on a terminal and the error lines that interrupt them. Without a
// terminal only the messages are written. Every call is safe from any job thread.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace host {

class ProgressBoard {
  public:
    // slots: how many jobs run at once. columns: the terminal width.
    ProgressBoard(std::ostream& out, bool terminal, int slots, int columns);
    ~ProgressBoard();
    ProgressBoard(const ProgressBoard&) = delete;
    ProgressBoard& operator=(const ProgressBoard&) = delete;

    // Returns the slot the job draws in until Finish.
    int Start(const std::string& name);
    void Advance(int slot, int64_t frames, int64_t totalFrames, uint32_t sampleRate);
    void Finish(int slot);
    // One line above the bars.
    void Message(const std::string& line);

    // The bar line of one job, cut to columns; exposed for its own test.
    static std::string BarLine(const std::string& name, int64_t frames, int64_t totalFrames,
                               uint32_t sampleRate, double elapsedSeconds, int columns);

  private:
    struct Slot {
        bool busy = false;
        std::string name;
        int64_t frames = 0;
        int64_t totalFrames = -1;
        uint32_t sampleRate = 0;
        double startSeconds = 0;
    };

    void Redraw();  // lock held
    void Clear();   // lock held
    void Loop();
    double Now() const;

    std::ostream& out_;
    const bool terminal_;
    const int columns_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool dirty_ = false;
    int drawnLines_ = 0;
    std::vector<Slot> slots_;
    std::thread painter_;  // last: starts once everything it reads exists
};

}  // namespace host
