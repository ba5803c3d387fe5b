/*
 * Finds the plug-in file, opens it with its exports, finds the LAME program that goes with it, and
 * drives one encoder object through the export table. The usual path is LocatePlugin for the file,
 * Plugin::Load to open it, then an Encoder per job. An Encoder keeps only a reference to the
 * Plugin's table and calls through it even when destroyed, so the Plugin must outlive every
 * Encoder made from it. Text is UTF-8 on this side and is converted to or from UTF-16 at each
 * call.
 */
#include "host/plugin.h"

#include "foundation/utf8.h"

namespace host {
namespace {

const std::string kPluginFile = os::LibraryFile("mp3lame_plugin");

// The field passed in fixes Function, so the cast takes its signature from the declarations in
// plugin/exports.h; nothing checks at run time that the library agrees.
template <typename Function>
bool Resolve(const os::DynamicLibrary& library, const char* name, Function& function,
             std::string* error) {
    function = reinterpret_cast<Function>(library.Symbol(name));
    if (function == nullptr) *error = std::string("the plug-in has no export ") + name;
    return function != nullptr;
}

}  // namespace

std::unique_ptr<Plugin> Plugin::Load(const std::string& path, std::string* error) {
    auto plugin = std::make_unique<Plugin>();
    // A bare name would make the loader search its library path instead of opening this file.
    plugin->path_ = path.find_first_of(os::kPathSeparators) == std::string::npos
                        ? std::string(".") + os::kPathSeparator + path
                        : path;
    std::string reason;
    if (!plugin->library_.Open(plugin->path_, &reason)) {
        *error = "cannot load the plug-in: " + reason;
        return nullptr;
    }
    const os::DynamicLibrary& library = plugin->library_;
    PluginExports& exports = plugin->exports_;
    // The chain stops at the first missing export, so *error names that one and the later fields
    // stay null.
    const bool complete = Resolve(library, "ENC_Create", exports.Create, error) &&
                          Resolve(library, "ENC_Destroy", exports.Destroy, error) &&
                          Resolve(library, "ENC_Set", exports.Set, error) &&
                          Resolve(library, "ENC_Get", exports.Get, error) &&
                          Resolve(library, "ENC_ShowConfigBit", exports.ShowConfigBit, error) &&
                          Resolve(library, "ENC_RemoveConfigBit", exports.RemoveConfigBit, error) &&
                          Resolve(library, "ENC_BeginConversion", exports.BeginConversion, error) &&
                          Resolve(library, "ENC_EncodeBlock", exports.EncodeBlock, error) &&
                          Resolve(library, "ENC_EndConversion", exports.EndConversion, error);
    // Resolve has already left its reason in *error; the right-hand side is built in full before
    // the assignment replaces it.
    if (!complete) {
        *error = "cannot use the plug-in '" + plugin->path_ + "': " + *error;
        return nullptr;
    }
    return plugin;
}

std::string LocatePlugin(const std::string& explicitPath, std::string* error) {
    // An explicit path or one from the environment is returned without looking for the file, so a
    // wrong one fails in Load instead of falling through to another plug-in.
    if (!explicitPath.empty()) return explicitPath;
    const std::string fromEnvironment = os::Environment("MP3LAME_PLUGIN");
    if (!fromEnvironment.empty()) return fromEnvironment;
    const std::string program = os::ExecutablePath();
    std::string tried;
    if (!program.empty()) {
        const std::string folder = os::FolderOf(program);
        // For a program in /opt/enc/bin this tries /opt/enc/bin, then /opt/enc.
        for (const std::string& candidate : {folder + os::kPathSeparator + kPluginFile,
                                             os::FolderOf(folder) + os::kPathSeparator + kPluginFile}) {
            if (os::FileExists(candidate)) return candidate;
            tried += (tried.empty() ? "" : ", ") + candidate;
        }
    }
    *error = "no plug-in found (tried " + (tried.empty() ? std::string("nothing") : tried) +
             "); give --plugin PATH or set MP3LAME_PLUGIN";
    return {};
}

uint64_t LogWord(int descriptor) {
    // Negative descriptors count as no log too, so SystemHandle is asked only about positive ones.
    return descriptor > 0 ? os::SystemHandle(descriptor) : kNoLog;
}

std::string LameBeside(const std::string& pluginPath) {
    const std::string folder = os::FolderOf(pluginPath);
    return folder + os::kPathSeparator + "mp3 (Lame)" + os::kPathSeparator + os::ProgramFile("lame");
}

std::string LameProgram(const std::string& pluginPath) {
    // An empty plug-in path skips the folder check and goes straight to PATH.
    if (!pluginPath.empty() && os::IsExecutable(LameBeside(pluginPath))) return LameBeside(pluginPath);
    return os::FindOnPath(os::ProgramFile("lame"));
}

Encoder::Encoder(const Plugin& plugin, uint64_t errorLog, uint64_t traceLog)
    : exports_(plugin.Exports()) {
    // The record lives only until the constructor returns. A null result is kept in handle_ and
    // shows in IsValid; the methods below pass handle_ on untested.
    const EncCreateRecord record{errorLog, 0, traceLog};
    handle_ = exports_.Create(&record);
}

Encoder::~Encoder() {
    if (handle_ != nullptr) exports_.Destroy(handle_);
}

void Encoder::SetPriority(const std::string& priority) {
    // Must stay a named local: value.text points into it while Set runs.
    const std::u16string text = Utf8ToUtf16(priority);
    EncValueRecord value{};
    value.text = text.c_str();
    exports_.Set(handle_, u"Priority", &value);
}

std::optional<std::string> Encoder::TextAnswer(const char16_t* key) {
    EncValueRecord value{};
    // An answer counts only with a return of 1 and a text pointer; the conversion then gives the
    // caller a string of its own.
    if (exports_.Get(handle_, key, &value) != 1 || value.text == nullptr) return std::nullopt;
    return Utf16ToUtf8(value.text);
}

std::optional<int64_t> Encoder::EstimatedBytes(const std::string& settings, int64_t milliseconds) {
    const std::u16string text = Utf8ToUtf16(settings);
    // One record carries both directions: the length and settings go in, and numberOut is read
    // only after a return of 1.
    EncValueRecord value{};
    value.numberIn = milliseconds;
    value.text = text.c_str();
    if (exports_.Get(handle_, u"GetEstimatedFileSize", &value) != 1) return std::nullopt;
    return value.numberOut;
}

}  // namespace host
