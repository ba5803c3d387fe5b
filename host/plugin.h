#pragma once
// The plug-in as a host sees it: a library opened by path and its nine exports, and one encoder
// object per conversion job.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/os.h"
#include "plugin/exports.h"

namespace host {

struct PluginExports {
    decltype(&ENC_Create) Create = nullptr;
    decltype(&ENC_Destroy) Destroy = nullptr;
    decltype(&ENC_Set) Set = nullptr;
    decltype(&ENC_Get) Get = nullptr;
    decltype(&ENC_ShowConfigBit) ShowConfigBit = nullptr;
    decltype(&ENC_RemoveConfigBit) RemoveConfigBit = nullptr;
    decltype(&ENC_BeginConversion) BeginConversion = nullptr;
    decltype(&ENC_EncodeBlock) EncodeBlock = nullptr;
    decltype(&ENC_EndConversion) EndConversion = nullptr;
};

class Plugin {
  public:
    // nullptr with the reason in *error when the file cannot be loaded or lacks an export.
    static std::unique_ptr<Plugin> Load(const std::string& path, std::string* error);

    const PluginExports& Exports() const { return exports_; }
    const std::string& Path() const { return path_; }

    Plugin() = default;  // empty; Load fills it

  private:
    os::DynamicLibrary library_;
    PluginExports exports_;
    std::string path_;
};

// The plug-in file to load: the explicit path, else $MP3LAME_PLUGIN, else mp3lame_plugin.so
// beside the enchost program or in the folder above it. Empty with the places tried in *error.
std::string LocatePlugin(const std::string& explicitPath, std::string* error);

// Where the plug-in looks first for the LAME program: "mp3 (Lame)" in its own folder.
std::string LameBeside(const std::string& pluginPath);
// The LAME program the plug-in runs: the one beside it when executable, else lame on PATH;
// empty when there is none.
std::string LameProgram(const std::string& pluginPath);

// The log word the plug-in reads as "no log" (it reads all ones so too; enchost passes only 0).
inline constexpr uint64_t kNoLog = 0;
// The log word of a descriptor: the descriptor itself when open, else kNoLog. Descriptor 0 can
// name no log, which is why the host's files are never opened on it.
uint64_t LogWord(int descriptor);

// One encoder object; destroyed with the holder.
class Encoder {
  public:
    Encoder(const Plugin& plugin, uint64_t errorLog, uint64_t traceLog);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool IsValid() const { return handle_ != nullptr; }
    void* Handle() const { return handle_; }
    const PluginExports& Exports() const { return exports_; }

    void SetPriority(const std::string& priority);
    // The answer text of a text key ("Extension", "Copyright License"); nullopt when unanswered.
    std::optional<std::string> TextAnswer(const char16_t* key);
    std::optional<int64_t> EstimatedBytes(const std::string& settings, int64_t milliseconds);

  private:
    const PluginExports& exports_;
    void* handle_;
};

}  // namespace host
