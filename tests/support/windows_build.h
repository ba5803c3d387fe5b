#pragma once
// The cross build's Windows programs run under Wine from a native test: where the build is, what
// it must hold, and the command words that run one of its programs in the build's own prefix.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace windows_build {

namespace fs = std::filesystem;

// scripts/build-windows.sh makes build-windows/ beside the sources, or $MP3_WINDOWS_BUILD.
inline fs::path Folder() {
    if (const char* given = std::getenv("MP3_WINDOWS_BUILD")) return given;
    return fs::path(MP3_TEST_DATA).parent_path().parent_path() / "build-windows";
}

// What keeps a run from happening, or empty when everything is there.
inline std::string Missing(const fs::path& build, const std::vector<std::string>& tools = {}) {
    for (const fs::path& needed : {build / "enchost.exe", build / "mp3lame_plugin.dll",
                                   build / "mp3 (Lame)" / "lame.exe", build / "wine" / ".mp3-ready"}) {
        if (!fs::exists(needed)) return needed.string() + " is missing (scripts/build-windows.sh makes it)";
    }
    std::vector<std::string> all = {"wine"};
    all.insert(all.end(), tools.begin(), tools.end());
    for (const std::string& tool : all) {
        if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
            return tool + " is not installed";
    }
    return {};
}

// The Unix path as Wine's Z: drive names it.
inline std::string WindowsPath(const fs::path& path) {
    std::string text = "Z:" + path.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The words of "env ... wine enchost.exe ARGUMENTS", with the build's own prefix and a pinned
// locale; environment adds NAME=VALUE words (a display, say).
inline std::vector<std::string> EnchostCommand(const fs::path& build,
                                               const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment = {}) {
    std::vector<std::string> words = {"env", "WINEPREFIX=" + (build / "wine").string(), "WINEDEBUG=-all",
                                      "WINEDLLOVERRIDES=mscoree,mshtml=", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    words.insert(words.end(), environment.begin(), environment.end());
    words.push_back("wine");
    words.push_back((build / "enchost.exe").string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

}  // namespace windows_build
