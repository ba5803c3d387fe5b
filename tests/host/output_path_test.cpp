// What enchost does to whatever is already at an output path: a failed job leaves it as it was,
// a path that is no regular file is refused before anything runs, a successful job replaces
// the file in one step, writes through a link and keeps the permissions the file had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "host_fixtures.h"

namespace {

namespace fs = std::filesystem;
using host_test::RunHost;
using host_test::TempFolder;

const std::string kOldBytes = "what was there before the job";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A set, so that two listings compare equal whatever order the folder gives them in. Names inside
// subfolders are not seen.
std::set<std::string> Names(const TempFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Follows links, since stat does, and drops the file type bits. A failed stat gives 0xFFFFFFFF,
// which no masked mode can equal, so a missing file fails the comparison.
uint32_t Permissions(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0xFFFFFFFF;
}

// in.wav of the folder, written when missing, to its out.mp3.
host_test::HostRun Encode(const TempFolder& folder, const std::string& plugin, bool memory) {
    const std::string input = folder / "in.wav";
    // A test that wrote its own in.wav first keeps it; otherwise the job gets one second of
    // stereo, 44100 frames.
    if (!fs::exists(input)) {
        EXPECT_TRUE(host_test::WriteSignal(input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100,
                                           host_test::TonePerChannel(44100)));
    }
    std::vector<std::string> arguments = {"encode",           input,      "-o",
                                          folder / "out.mp3", "--plugin", plugin};
    if (memory) arguments.push_back("--memory");
    return RunHost(arguments, false);
}

class OutputPath : public testing::TestWithParam<bool> {  // memory output or file output
  protected:
    host_test::HostRun Encode(const std::string& plugin) {
        // The leading :: picks the free function, which the member of the same name would
        // otherwise hide.
        return ::Encode(folder, plugin, GetParam());
    }

    TempFolder folder;
};

struct Before {
    const char* name;
    std::function<void(const TempFolder&)> make;
    std::function<void(const TempFolder&)> expectUnharmed;
};

const Before kKeptOnFailure[] = {
    {"file", [](const TempFolder& f) { host_test::WriteBytes(f / "out.mp3", kOldBytes); },
     [](const TempFolder& f) { EXPECT_EQ(host_test::ReadBytes(f / "out.mp3"), kOldBytes); }},
    {"link_to_file",
     [](const TempFolder& f) {
         host_test::WriteBytes(f / "target.mp3", kOldBytes);
         fs::create_symlink("target.mp3", f / "out.mp3");
     },
     [](const TempFolder& f) {
         // Both checks are needed: a job that put a regular file in the link's place would still
         // leave target.mp3 with its old bytes.
         EXPECT_TRUE(fs::is_symlink(f / "out.mp3"));
         EXPECT_EQ(host_test::ReadBytes(f / "target.mp3"), kOldBytes);
     }},
};

TEST_P(OutputPath, FailedJobLeavesWhatWasThere) {
    const std::string plugin = host_test::PluginWithStandInLame(folder, "exit 3");
    // Longer than a pipe holds, so that the early exit is noticed while feeding.
    ASSERT_TRUE(host_test::WriteSignal(folder / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2,
                                       44100, 3 * 44100, host_test::TonePerChannel(44100)));
    for (const Before& before : kKeptOnFailure) {
        SCOPED_TRACE(before.name);
        before.make(folder);
        // Taken after the plug-in, the input and the row's own files are in place, so that a later
        // difference comes from the job.
        const std::set<std::string> names = Names(folder);
        const auto run = Encode(plugin);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, "Error writing audio data to StdIn Pipe")) << run.err;
        before.expectUnharmed(folder);
        EXPECT_EQ(Names(folder), names) << "a temporary file was left behind";
        // Clears the name for the next row, whose create_symlink throws when out.mp3 exists. On a
        // link, remove takes the link and not its target.
        fs::remove(folder / "out.mp3");
    }
}

struct NotAFile {
    const char* name;
    std::function<bool(const TempFolder&)> make;  // false: cannot be made here
    const char* message;
    fs::file_type kept;  // what out.mp3 still is afterwards, links followed
};

const NotAFile kRefused[] = {
    {"device",
     [](const TempFolder& f) {
         return mknod((f / "out.mp3").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
     },
     "exists and is a device", fs::file_type::character},
    {"fifo", [](const TempFolder& f) { return mkfifo((f / "out.mp3").c_str(), 0666) == 0; },
     "exists and is a FIFO", fs::file_type::fifo},
    {"folder", [](const TempFolder& f) { return fs::create_directory(f / "out.mp3"); },
     "exists and is a folder", fs::file_type::directory},
    {"link_to_fifo",
     [](const TempFolder& f) {
         // create_symlink returns nothing, so the comma expression supplies the true that make has
         // to return; a link that cannot be made throws instead.
         return mkfifo((f / "pipe").c_str(), 0666) == 0 &&
                (fs::create_symlink("pipe", f / "out.mp3"), true);
     },
     "exists and is a FIFO", fs::file_type::fifo},
    {"link_to_input",
     [](const TempFolder& f) { return fs::create_symlink("in.wav", f / "out.mp3"), true; },
     "is the input itself", fs::file_type::regular},
    {"link_loop",
     [](const TempFolder& f) { return fs::create_symlink("out.mp3", f / "out.mp3"), true; },
     "too many levels of symbolic links",
     fs::file_type::none},  // none: the loop cannot be followed
};

TEST_P(OutputPath, WhatIsNoRegularFileIsRefusedBeforeAnythingRuns) {
    // The stand-in leaves a mark when it runs at all.
    const std::string plugin =
        host_test::PluginWithStandInLame(folder, "touch \"$(dirname \"$0\")/../ran\"; exit 3");
    for (const NotAFile& row : kRefused) {
        SCOPED_TRACE(row.name);
        // Removes what the row before left: a FIFO, an empty folder or the link itself, so in.wav
        // outlives the link to it. In the first round nothing is there and remove just returns
        // false.
        fs::remove(folder / "out.mp3");
        // Has to come before Names: Encode writes in.wav when it is missing, and that would show
        // up as a new name. The 8000 frames are counted again at the end, which shows that the job
        // did not cut the input short.
        host_test::WriteSignal(folder / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 8000,
                               host_test::TonePerChannel(8000));
        if (!row.make(folder)) {
            std::cerr << "cannot make a " << row.name
                      << " here, not tried\n";  // a device needs root
            continue;
        }
        const std::set<std::string> names = Names(folder);
        const auto run = Encode(plugin);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, row.message)) << run.err;
        EXPECT_FALSE(fs::exists(folder / "ran")) << "LAME was started";
        // The link loop makes status fail. This overload then returns file_type::none, where the
        // one without an error_code throws.
        std::error_code unfollowable;
        EXPECT_EQ(fs::status(folder / "out.mp3", unfollowable).type(), row.kept);
        // Reads as: a row with "link" in its name still has a link at out.mp3. For "fifo" the
        // second half is true and the first does not matter; for "link_to_fifo" the first half
        // must hold.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "out.mp3")) ||
                    !Contains(row.name, "link"));
        EXPECT_EQ(Names(folder), names);
        EXPECT_EQ(host_test::DecodeFile(folder / "in.wav").Frames(), 8000);
    }
}

struct Replaced {
    const char* name;
    std::function<void(const TempFolder&)> make;
    const char* written;   // the file that gets the MP3
    uint32_t permissions;  // it has afterwards
    bool outputIsLink;
    std::function<void(const TempFolder&)> alsoExpect = nullptr;
};

// Under the umask the test sets, 027, a new file gets 0640.
const Replaced kReplaced[] = {
    {"new_file", [](const TempFolder&) {}, "out.mp3", 0640, false},
    {"file_kept_read_for_all",
     [](const TempFolder& f) {
         host_test::WriteBytes(f / "out.mp3", kOldBytes);
         // 0604 tells a kept mode from a fresh one: creating a file with 0604 under the umask 027
         // would give 0600, and a new file here gets 0640.
         fs::permissions(f / "out.mp3", static_cast<fs::perms>(0604));
     },
     "out.mp3", 0604, false},
    {"link_to_file",
     [](const TempFolder& f) {
         fs::create_directory(f / "music");
         host_test::WriteBytes(f / "music/target.mp3", kOldBytes);
         fs::permissions(f / "music/target.mp3", static_cast<fs::perms>(0600));
         fs::create_symlink("music/target.mp3", f / "out.mp3");
     },
     "music/target.mp3", 0600, true},
    {"dangling_link",
     [](const TempFolder& f) {
         // The folder is made but not new.mp3, so the job has to create the file behind the link.
         fs::create_directory(f / "music");
         fs::create_symlink(f / "music/new.mp3", f / "out.mp3");
     },
     "music/new.mp3", 0640, true},
    {"file_of_another_user",  // as root; anyone else cannot give a file away in the first place
     [](const TempFolder& f) {
         host_test::WriteBytes(f / "out.mp3", kOldBytes);
         fs::permissions(f / "out.mp3", static_cast<fs::perms>(0660));
         // Without root the file stays with the test's own user, and alsoExpect then compares with
         // the ids of the process.
         if (geteuid() == 0) {
             EXPECT_EQ(chown((f / "out.mp3").c_str(), 4321, 4322), 0);
         }
     },
     "out.mp3", 0660, false,
     [](const TempFolder& f) {
         struct stat info {};
         ASSERT_EQ(stat((f / "out.mp3").c_str(), &info), 0);
         EXPECT_EQ(info.st_uid, geteuid() == 0 ? 4321u : geteuid());
         EXPECT_EQ(info.st_gid, geteuid() == 0 ? 4322u : getegid());
     }},
};

TEST_P(OutputPath, SuccessReplacesTheFileAndKeepsItsLinkAndPermissions) {
    for (const Replaced& row : kReplaced) {
        SCOPED_TRACE(row.name);
        // A folder per row: two rows create "music", and the scan at the end should meet the
        // leftovers of this row alone.
        TempFolder own;
        row.make(own);
        // Set after make, so that it does not touch the modes the row asked for. Restored before
        // the ASSERT, which leaves the test on failure and would otherwise carry 027 into later
        // tests.
        const mode_t saved = umask(027);
        const auto run = ::Encode(own, MP3_PLUGIN_PATH, GetParam());
        umask(saved);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(fs::is_symlink(own / "out.mp3"), row.outputIsLink);
        const host_test::Decoded decoded = host_test::DecodeMp3File(own / row.written);
        EXPECT_TRUE(decoded.ok && decoded.Frames() > 40000);
        EXPECT_EQ(Permissions(own / row.written), row.permissions);
        if (row.alsoExpect) row.alsoExpect(own);
        // Recursive, because with a linked output the written file lies in "music", and a
        // temporary file could be left beside it.
        for (const auto& entry : fs::recursive_directory_iterator(own.Path())) {
            EXPECT_FALSE(Contains(entry.path().filename().string(), ".enchost-")) << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputPath, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "memory" : "file";
                         });

}  // namespace
