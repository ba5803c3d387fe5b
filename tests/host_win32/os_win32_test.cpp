// enchost's Windows OS layer on the real system calls (run under Wine): names in UTF-8 that
// UTF-16 must carry, the staged output's replace-by-rename while its file is open, logs the
// plug-in writes through the raw handle, and asking a program for its first line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/interrupt_watch.h"
#include "host/os.h"
#include "host/os_signals.h"
#include "host/os_program.h"
#include "host/staged_output.h"

namespace {

namespace os = host::os;

class Folder {
  public:
    // Not ASCII, so that every call below must pass the name on as UTF-16.
    Folder() : path_(std::filesystem::temp_directory_path() / ("enchost-\xC3\xA9t\xC3\xA9-" + os::UniqueSuffix())) {
        std::filesystem::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return Utf8(path_) + "\\" + name; }
    std::string Path() const { return Utf8(path_); }

  private:
    static std::string Utf8(const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }
    std::filesystem::path path_;
};

std::filesystem::path Native(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Contents(const std::string& path) {
    std::ifstream in(Native(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(Native(path), std::ios::binary) << bytes;
}

TEST(WindowsPaths, FolderAndNameSplitAtEitherSeparator) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\music\\a.wav", "C:\\music", "a.wav"},
        {"C:/music/a.wav", "C:/music", "a.wav"},
        {"C:\\a.wav", "C:\\", "a.wav"},
        {"\\a.wav", "\\", "a.wav"},
        {"C:a.wav", "C:", "C:a.wav"},
        {"a.wav", ".", "a.wav"},
        {"\\\\server\\share\\a.wav", "\\\\server\\share", "a.wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(os::BaseName(c.path), c.name) << c.path;
    }
    EXPECT_EQ(os::LibraryFile("mp3lame_plugin"), "mp3lame_plugin.dll");
    EXPECT_EQ(os::ProgramFile("lame"), "lame.exe");
}

TEST(WindowsFiles, WhatANameIsTellsFilesFoldersAndDevicesApart) {
    const Folder folder;
    Put(folder / "\xE6\x97\xA5\xE6\x9C\xAC.wav", "RIFF");
    struct Case {
        std::string path;
        os::PathKind kind;
    };
    const Case cases[] = {
        {folder / "\xE6\x97\xA5\xE6\x9C\xAC.wav", os::PathKind::Regular},
        {folder.Path(), os::PathKind::Folder},
        {folder / "missing.mp3", os::PathKind::Missing},
        {"NUL", os::PathKind::Device},
    };
    for (const Case& c : cases) {
        os::PathState state;
        std::string error;
        ASSERT_TRUE(os::InspectPath(c.path, &state, &error)) << c.path << ": " << error;
        EXPECT_EQ(state.kind, c.kind) << c.path;
    }
    EXPECT_TRUE(os::FileExists(folder / "\xE6\x97\xA5\xE6\x9C\xAC.wav"));
    EXPECT_EQ(os::FileSize(folder / "\xE6\x97\xA5\xE6\x9C\xAC.wav"), 4);
    EXPECT_TRUE(os::SameExistingFile(folder / "\xE6\x97\xA5\xE6\x9C\xAC.wav",
                                     folder.Path() + "/\xE6\x97\xA5\xE6\x9C\xAC.wav"));
    EXPECT_FALSE(os::SameExistingFile(folder / "\xE6\x97\xA5\xE6\x9C\xAC.wav", folder / "missing.mp3"));
}

// LAME writes the staged file by name while enchost holds it open, and the rename onto the
// output comes before enchost closes it: the sharing modes must allow both.
TEST(WindowsStagedOutput, ReplacesTheOutputOnlyOnCommitWhileTheFileIsOpen) {
    const Folder folder;
    const std::string output = folder / "s\xC3\xB6ng.mp3";
    Put(output, "old");
    {
        host::StagedOutput staged;
        std::string error;
        ASSERT_TRUE(staged.Open(output, &error)) << error;
        EXPECT_EQ(os::FolderOf(staged.TemporaryPath()), folder.Path());
        Put(staged.TemporaryPath(), "written by name");
        ASSERT_TRUE(staged.Commit(&error)) << error;
    }
    EXPECT_EQ(Contents(output), "written by name");
    {
        host::StagedOutput failed;
        std::string error;
        ASSERT_TRUE(failed.Open(output, &error)) << error;
        ASSERT_TRUE(os::WriteAll(failed.Descriptor(), "half", 4, &error)) << error;
    }
    EXPECT_EQ(Contents(output), "written by name");
    // Nothing but the output is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Native(folder.Path())),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(WindowsStagedOutput, AReadOnlyOutputIsLeftAlone) {
    const Folder folder;
    const std::string output = folder / "kept.mp3";
    Put(output, "old");
    std::filesystem::permissions(Native(output), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    host::StagedOutput staged;
    std::string error;
    EXPECT_FALSE(staged.Open(output, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    std::filesystem::permissions(Native(output), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// The plug-in is handed the Win32 handle and writes with WriteFile; enchost writes through the
// descriptor. Both must end up in the file, in order, and the anonymous file must read back.
TEST(WindowsFiles, LogsAndAnonymousFilesKeepEveryWriteInOrder) {
    const Folder folder;
    std::string error;
    {
        const os::FileDescriptor log = os::CreateLog(folder / "errors.log", &error);
        ASSERT_TRUE(log.IsOpen()) << error;
        EXPECT_NE(os::SystemHandle(log.Get()), 0u);
        ASSERT_TRUE(os::WriteAll(log.Get(), "one\n", 4, &error)) << error;
        ASSERT_TRUE(os::WriteAll(log.Get(), "two\n", 4, &error)) << error;
    }
    EXPECT_EQ(Contents(folder / "errors.log"), "one\ntwo\n");
    const os::FileDescriptor scratch = os::CreateAnonymousFile(&error);
    ASSERT_TRUE(scratch.IsOpen()) << error;
    const std::string text(10000, 'z');
    ASSERT_TRUE(os::WriteAll(scratch.Get(), text.data(), text.size(), &error)) << error;
    EXPECT_EQ(os::ReadWholeFile(scratch.Get()), text);
    EXPECT_EQ(os::ReadWholeFile(scratch.Get()), text);  // read from the start again
}

TEST(WindowsFiles, RenameOntoReplacesAnExistingFile) {
    const Folder folder;
    Put(folder / "new", "new");
    Put(folder / "old", "old");
    std::string error;
    ASSERT_TRUE(os::RenameOnto(folder / "new", folder / "old", &error)) << error;
    EXPECT_EQ(Contents(folder / "old"), "new");
    EXPECT_FALSE(os::FileExists(folder / "new"));
    EXPECT_FALSE(os::RenameOnto(folder / "new", folder / "old", &error));
    EXPECT_FALSE(error.empty());
}

TEST(WindowsPrograms, TheFirstLineOfAProgramThatAnswersAndNothingOfOneThatDoesNotStart) {
    const std::string lame = std::string(MP3_WINDOWS_BUILD_DIR) + "/mp3 (Lame)/lame.exe";
    if (!os::FileExists(lame)) GTEST_SKIP() << "no " << lame;
    const std::optional<std::string> line = os::FirstOutputLine(lame, {"--version"}, 10000);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->rfind("LAME", 0), 0u) << *line;
    EXPECT_EQ(line->find('\r'), std::string::npos);
    EXPECT_FALSE(os::FirstOutputLine(std::string(MP3_WINDOWS_BUILD_DIR) + "/missing.exe", {}, 1000));
}

TEST(WindowsPrograms, ThePluginIsLookedForAsADllBesideTheProgram) {
    EXPECT_FALSE(os::ExecutablePath().empty());
    EXPECT_EQ(os::BaseName(os::ExecutablePath()), "test_host_win32_os_win32.exe");
    EXPECT_FALSE(os::FindOnPath("cmd.exe").empty());
    EXPECT_TRUE(os::FindOnPath("no-such-program.exe").empty());
}

// Every run ends by cancelling the wait for a stop: a cancel that does not wake it hangs enchost.
TEST(WindowsStop, WaitingEndsOnTimeOutAndOnCancelAndNothingIsPendingUnasked) {
    const os::StopSignals signals;
    EXPECT_EQ(signals.Pending(), 0);
    EXPECT_EQ(signals.WaitPending(20), 0);
    signals.Cancel();
    EXPECT_EQ(signals.WaitPending(-1), -1);
    {
        const host::InterruptWatch watch;
        EXPECT_FALSE(watch.Requested());
    }
    EXPECT_EQ(os::SignalName(2), "SIGINT");
}

}  // namespace
