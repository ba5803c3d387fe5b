/*
 * Assembles the version text from the host's own version, the plug-in's answers and the first line
 * LAME prints. A part that cannot be found or does not answer becomes a note in its line, so the
 * report is complete either way.
 */
#include "host/version.h"

#include <memory>

#include "host/os.h"
#include "host/os_program.h"
#include "host/plugin.h"

namespace host {
namespace {

constexpr int kLameAnswerMs = 3000;

std::string PluginLine(const Plugin& plugin) {
    Encoder encoder(plugin, kNoLog, kNoLog);
    if (!encoder.IsValid()) return "plug-in " + plugin.Path() + ": could not create an encoder";
    return "plug-in " + plugin.Path() + ": extension " +
           encoder.TextAnswer(u"Extension").value_or("(no answer)") + ", " +
           encoder.TextAnswer(u"Copyright License").value_or("(no licence notice)");
}

}  // namespace

std::string VersionReport(const std::string& pluginOption) {
    std::string text = "enchost " ENCHOST_VERSION "\n";
    std::string error;
    const std::string path = LocatePlugin(pluginOption, &error);
    // Either step may fail; both write to the same error string, which then takes the place of the
    // plug-in's line.
    const std::unique_ptr<Plugin> plugin = path.empty() ? nullptr : Plugin::Load(path, &error);
    text += (plugin ? PluginLine(*plugin) : "plug-in: " + error) + "\n";
    // Without a loaded plug-in the lookup gets an empty path.
    const std::string lame = LameProgram(plugin ? plugin->Path() : std::string());
    if (lame.empty()) return text + "lame: not found (install the package 'lame')\n";
    return text + "lame " + lame + ": " +
           os::FirstOutputLine(lame, {"--version"}, kLameAnswerMs)
               .value_or("(no answer to --version)") +
           "\n";
}

}  // namespace host
