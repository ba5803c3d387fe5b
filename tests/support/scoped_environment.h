#pragma once
// One environment variable of the test process set for a scope and put back afterwards; children
// started in the scope inherit it. The system's own calls on each side, since msvcrt has no
// setenv and Windows searches for programs with the process's wide environment.
#include <cstdlib>
#include <optional>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

class ScopedEnvironment {
  public:
    // A null value removes the variable for the scope.
    ScopedEnvironment(const std::string& name, const char* value) : name_(name) {
        if (const char* previous = std::getenv(name.c_str())) previous_ = previous;
        Set(value);
    }
    ~ScopedEnvironment() { Set(previous_ ? previous_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void Set(const char* value) {
#ifdef _WIN32
        SetEnvironmentVariableA(name_.c_str(), value);
        _putenv_s(name_.c_str(), value != nullptr ? value : "");
#else
        if (value != nullptr) {
            setenv(name_.c_str(), value, 1);
        } else {
            unsetenv(name_.c_str());
        }
#endif
    }

    std::string name_;
    std::optional<std::string> previous_;
};
