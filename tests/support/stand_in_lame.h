#pragma once
// Stand-ins for LAME that misbehave: shell scripts written into a fresh folder that goes away
// with the object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

class ScriptFolder {
  public:
    explicit ScriptFolder(const std::string& purpose)
        : path_(std::filesystem::path(::testing::TempDir()) /
                (purpose + "_" + std::to_string(getpid()) + "_" + std::to_string(Next()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScriptFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // An executable /bin/sh script at name (below the folder) with body as its text.
    std::string Script(const std::string& name, const std::string& body) const {
        const std::filesystem::path script = path_ / name;
        std::filesystem::create_directories(script.parent_path());
        // A new file each time, never one a child may still be reading.
        std::filesystem::remove(script);
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script.string();
    }

  private:
    static int Next() {
        static std::atomic<int> count{0};
        return count++;
    }
    std::filesystem::path path_;
};
