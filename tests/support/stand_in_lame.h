#pragma once
// A temporary copy of the plug-in with a shell script beside it in the place of LAME, loaded as
// a host loads it. The folder goes when the object does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/plugin_library.h"

class StandInLame {
  public:
    // script is the text after the "#!/bin/sh" line.
    StandInLame(const std::string& name, const std::string& script)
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
    ~StandInLame() {
        plugin_.reset();
        std::filesystem::remove_all(folder_);
    }
    StandInLame(const StandInLame&) = delete;
    StandInLame& operator=(const StandInLame&) = delete;

    PluginLibrary& Plugin() { return *plugin_; }
    const std::filesystem::path& Folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<PluginLibrary> plugin_;
};
