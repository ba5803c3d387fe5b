#include "forms/win32/frm_encoder_settings.h"

#include <atomic>
#include <string>

#include "forms/panel_settings.h"
#include "platform/shell.h"
#include "forms/win32/frm_advanced.h"
#include "resources/resource_ids.h"

namespace {

// The logo's distance from the client area's right and bottom edges, in pixels.
constexpr int32_t kLogoMargin = 4;
// The mode list's entries, in pixels at 96 DPI: a little taller than the text, which starts
// that far from the left edge.
constexpr int32_t kModeEntryHeight = 18;
// The buttons' timer identifiers: this plus a process-wide count of panels, so that the first
// panel's is 7788.
constexpr UINT_PTR kButtonTimerBase = 7787;
// The help button's left edge, and its top in line with "Advanced", in dialog units.
constexpr LONG kHelpButtonX = 284;
constexpr LONG kHelpButtonY = 7;
constexpr char16_t kHelpDocument[] = u"Help\\Zelq\\mp3lame.html";

std::atomic<UINT_PTR> panelsOpened{0};

// The folder of the host program's file, with its last backslash; empty when unknown.
std::u16string HostProgramFolder() {
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()),
                                                static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

frmEncoderSettings::~frmEncoderSettings() {
    Destroy();
}

HWND frmEncoderSettings::Open(HWND parent, int32_t x, int32_t y, const char16_t* settings) {
    x_ = x;
    y_ = y;
    settings_.Assign(settings);
    Destroy();
    // A child dialog needs a parent that exists; the platform refuses it otherwise.
    CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_SETTINGS_PANEL), parent,
                       &XWindow::DialogProc, reinterpret_cast<LPARAM>(this));
    return Window();
}

void frmEncoderSettings::OnCreate() {
    MoveTo(x_, y_);
    record_ = AdvancedRecord{};
    LoadLogo();
    StartButtons();
    const HWND window = Window();
    trackBar_.Setup(GetDlgItem(window, IDC_MODE_SLIDER));
    slider_.Bind(trackBar_.Slider());
    cmbEncoding_.Setup(GetDlgItem(window, IDC_ENCODING_MODE), kModeEntryHeight);
    label_.Bind(GetDlgItem(window, IDC_MODE_LABEL));
    const PanelSettings read = ReadPanelSettings(settings_.Text());
    record_ = read.record;
    ShowModeSettings(read, modes_);
}

void frmEncoderSettings::OnDestroy() {
    // The host may take its own window down before asking for the settings: what the panel
    // showed is kept for that request.
    lastText_ = SettingsWith(record_);
    buttons_.Clear();
    cmbEncoding_.Release();
    trackBar_.Setup(nullptr);
    slider_.Bind(nullptr);
    label_.Bind(nullptr);
    logo_.Release();
    ClearHandled();
}

LRESULT frmEncoderSettings::OnRawMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         int32_t* handled) {
    LRESULT result = trackBar_.RouteMessage(window, message, wParam, lParam, handled);
    if (*handled != 0) return result;
    result = cmbEncoding_.RouteMessage(window, message, wParam, lParam, handled);
    if (*handled != 0) return result;
    result = buttons_.RouteMessage(window, message, wParam, lParam, handled);
    if (*handled != 0) return result;
    if (message == WM_PAINT) PaintLogo();
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_ADVANCED && HIWORD(wParam) == BN_CLICKED)
        RunAdvanced();
    return 0;
}

void frmEncoderSettings::_CmbEncoding::OnChange(const std::u16string&) {
    form_.modes_.ApplyMode(kModeDefault);
}

void frmEncoderSettings::_cmdHelp::OnClick(int32_t) {
    const std::u16string folder = HostProgramFolder();
    if (!folder.empty()) platform::OpenDocument(folder + kHelpDocument);
}

void frmEncoderSettings::StartButtons() {
    buttons_.SetWindow(Window());
    buttons_.StartTimer(kButtonTimerBase + ++panelsOpened);
    RECT place{kHelpButtonX, kHelpButtonY, 0, 0};
    MapDialogRect(Window(), &place);
    ButtonSpec help = HelpButtonSpec(place.left, place.top, ResourceModule());
    help.toolTip = std::u16string(u"Help");
    cmdHelp_.Create(buttons_, help);
}

void frmEncoderSettings::_TrackBar::OnScroll() {
    form_.modes_.UpdateLabel();
}

WideString frmEncoderSettings::WriteSettings(bool keepOpen) {
    if (Window() == nullptr) return lastText_;
    WideString text = SettingsWith(record_);
    lastText_ = text;
    if (!keepOpen) Destroy();
    return text;
}

WideString frmEncoderSettings::SettingsWith(const AdvancedRecord& record) const {
    return WritePanelSettings(modes_.WriteModeText(), record);
}

void frmEncoderSettings::LoadLogo() {
    // The first pixel's colour becomes the 3-D face colour the dialog is painted in.
    const auto bitmap = static_cast<HBITMAP>(
        LoadImageW(ResourceModule(), MAKEINTRESOURCEW(IDB_LAME_LOGO), IMAGE_BITMAP, 0, 0,
                   LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS));
    if (bitmap == nullptr) return;
    logo_.CopyBitmap(bitmap);
    DeleteObject(bitmap);
}

// The painting happens inside the panel's own BeginPaint, after the background is erased; the
// default processing that follows finds nothing left to paint.
void frmEncoderSettings::PaintLogo() {
    PAINTSTRUCT paint{};
    const HDC context = BeginPaint(Window(), &paint);
    if (context == nullptr) return;
    RECT client{};
    GetClientRect(Window(), &client);
    if (!logo_.IsEmpty())
        logo_.BlitTo(context, client.right - kLogoMargin - logo_.Width(),
                     client.bottom - kLogoMargin - logo_.Height());
    EndPaint(Window(), &paint);
}

void frmEncoderSettings::RunAdvanced() {
    AdvancedRecord copy = record_;
    frmAdvanced advanced;
    // Cancel ends the dialog with 0; only OK and closing keep what was chosen.
    if (advanced.Run(*this, copy) == 1) record_ = copy;
}
