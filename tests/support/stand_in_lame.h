#pragma once
// Stand-ins for LAME that misbehave: shell scripts written into a fresh folder that goes away
// with the object, alone or beside a temporary copy of the plug-in, loaded as a host loads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/plugin_library.h"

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

// A temporary copy of the plug-in with a shell script beside it in the place of LAME.
class PluginBesideStandInLame {
  public:
    // script is the text after the "#!/bin/sh" line.
    PluginBesideStandInLame(const std::string& name, const std::string& script)
        : folder_(std::filesystem::path(::testing::TempDir()) /
                  (name + "_" + std::to_string(getpid()))) {
        namespace fs = std::filesystem;
        fs::create_directories(folder_ / "mp3 (Lame)");
        fs::copy_file(MP3_PLUGIN_PATH, folder_ / "mp3lame_plugin.so",
                      fs::copy_options::overwrite_existing);
        const fs::path program = folder_ / "mp3 (Lame)" / "lame";
        std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(program, fs::perms::owner_all);
        plugin_ = std::make_unique<PluginLibrary>((folder_ / "mp3lame_plugin.so").string());
    }
    ~PluginBesideStandInLame() {
        plugin_.reset();
        std::filesystem::remove_all(folder_);
    }
    PluginBesideStandInLame(const PluginBesideStandInLame&) = delete;
    PluginBesideStandInLame& operator=(const PluginBesideStandInLame&) = delete;

    PluginLibrary& Plugin() { return *plugin_; }
    const std::filesystem::path& Folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<PluginLibrary> plugin_;
};
