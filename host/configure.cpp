/*
 * Shows the plug-in's settings panel inside a host window, waits for the window to close and
 * prints the settings read back. The window comes first because the panel is opened with its
 * handle, and the encoder has to exist from opening the panel until its text has been read. Only
 * the settings go to console.out; errors and position lines go to console.err.
 */
#include "host/configure.h"

#include "foundation/utf8.h"
#include "host/os.h"
#include "host/os_window.h"

namespace host {
namespace {

constexpr int kFailure = 1;
// Where the panel sits in the host window's client area, and so the margin round it.
constexpr int32_t kPanelOffset = 8;
// The window's first size, before it is fitted round the panel.
constexpr int32_t kFirstWidth = 480;
constexpr int32_t kFirstHeight = 160;

// Any non-empty value of the variable turns the lines on, even "0".
bool PositionsWanted(const Options& options) {
    return options.showPositions || !os::Environment("ENCHOST_POSITIONS").empty();
}

}  // namespace

int RunConfigure(const Plugin& plugin, const Options& options, const Console& console) {
    os::HostWindow window;
    std::string error;
    if (!window.Open("enchost - mp3 (Lame) settings", kFirstWidth, kFirstHeight, &error)) {
        console.err << "enchost: " << error << '\n';
        return kFailure;
    }
    // Declared after the window, so it is destroyed before the window on every return.
    Encoder encoder(plugin, kNoLog, kNoLog);
    if (!encoder.IsValid()) {
        console.err << "enchost: the plug-in could not create an encoder\n";
        return kFailure;
    }
    const PluginExports& exports = encoder.Exports();
    const std::u16string settings = Utf8ToUtf16(options.settings);
    const uint64_t panel = exports.ShowConfigBit(encoder.Handle(), window.Handle(), kPanelOffset,
                                                 kPanelOffset, settings.c_str());
    if (panel == 0) {
        console.err << "enchost: the plug-in did not open its settings panel\n";
        return kFailure;
    }
    os::HostWindow::PositionReport report;
    // When positions are not wanted, report is passed on as default-constructed.
    if (PositionsWanted(options))
        report = [&console](const std::string& line) { console.err << line << std::endl; };
    window.RunUntilClosed(panel, report);
    const char16_t* text = exports.RemoveConfigBit(encoder.Handle(), 0);
    // Only null is a failure; an empty text is printed as an empty line with status 0.
    if (text == nullptr) {
        console.err << "enchost: the plug-in gave no settings back\n";
        return kFailure;
    }
    console.out << Utf16ToUtf8(text) << std::endl;
    return 0;
}

}  // namespace host
