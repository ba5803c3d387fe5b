#pragma once
// A process-local mutex with an informational "locked" mark. Acquire waits without limit.
#include <memory>
#include <mutex>

class Lock {
  public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void Create() { mutex_ = std::make_unique<std::mutex>(); }
    void Acquire() {
        if (!mutex_) return;
        mutex_->lock();
        locked_ = true;
    }
    void Release() {
        if (!mutex_) return;
        locked_ = false;
        mutex_->unlock();
    }
    void Close() {
        mutex_.reset();
        locked_ = false;
    }
    bool IsLocked() const { return locked_; }

  private:
    std::unique_ptr<std::mutex> mutex_;
    bool locked_ = false;
};

// Holds a lock for one scope.
class LockHold {
  public:
    explicit LockHold(Lock& lock) : lock_(lock) { lock_.Acquire(); }
    ~LockHold() { lock_.Release(); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

  private:
    Lock& lock_;
};
