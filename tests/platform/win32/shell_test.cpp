/*
 * Asks the shell to open real documents in a scratch folder. The batch file shows by the file it
 * leaves behind that it ran, and in which folder; the other test uses documents that cannot be
 * opened.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The result points into text; for a temporary it is good until the end of the full expression,
// which covers a call such as `Wide(path_ + name)`.
const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// A folder of the test's own in the temporary folder, removed with its files at the end.
class ScratchFolder {
  public:
    // GetTempPathW returns a path ending in a backslash, and path_ ends in one too, so names are
    // simply appended.
    ScratchFolder() {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        path_ = reinterpret_cast<const char16_t*>(temp);
        path_ += u"shell t\u00e9st " + Number(::GetCurrentProcessId()) + u"\\";
        ::CreateDirectoryW(Wide(path_), nullptr);
    }
    ~ScratchFolder() {
        // A folder is removed only when it is empty, so a test that creates a file under another
        // name has to add it here.
        for (const char16_t* name : {u"open.bat", u"opened.txt", u"plain.mp3lame-no-such-kind"})
            ::DeleteFileW(Wide(path_ + name));
        ::RemoveDirectoryW(Wide(path_));
    }
    const std::u16string& Path() const { return path_; }
    void Write(const char16_t* name, const std::string& content) const {
        // Opened without sharing, so the handle must be closed before another program can read the
        // file.
        const HANDLE file = ::CreateFileW(Wide(path_ + name), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
        ::CloseHandle(file);
    }
    bool Exists(const char16_t* name) const {
        return ::GetFileAttributesW(Wide(path_ + name)) != INVALID_FILE_ATTRIBUTES;
    }

  private:
    static std::u16string Number(DWORD value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }
    std::u16string path_;
};

TEST(OpenDocument, RunsTheDefaultActionInTheDocumentsFolder) {
    ScratchFolder folder;
    // A relative name: the file appears where the document's program was started.
    folder.Write(u"open.bat", "@echo opened> opened.txt\r\n");
    ASSERT_TRUE(platform::OpenDocument(folder.Path() + u"open.bat"));
    // OpenDocument does not wait for the batch file to finish, so the result is polled every 50 ms
    // for up to 30 seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!folder.Exists(u"opened.txt") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(folder.Exists(u"opened.txt"));
    // Let the command interpreter close the file before the folder goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST(OpenDocument, FailsWhereNothingCanOpenTheDocument) {
    ScratchFolder folder;
    // The file exists, but no program is registered for its extension.
    folder.Write(u"plain.mp3lame-no-such-kind", "x");
    EXPECT_FALSE(platform::OpenDocument(folder.Path() + u"plain.mp3lame-no-such-kind"));
    EXPECT_FALSE(platform::OpenDocument(folder.Path() + u"missing.html"));
    EXPECT_FALSE(platform::OpenDocument(u""));
}

}  // namespace
