#include "forms/win32/frm_advanced.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "forms/win32/frm_encoder_settings.h"
#include "resources/resource_ids.h"

namespace {

constexpr int kCheckBoxes[] = {IDC_CRC, IDC_COPYRIGHT, IDC_ORIGINAL, IDC_FORCE_ISO};

const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

int32_t Selection(HWND dialog, int controlId) {
    const LRESULT selection = SendDlgItemMessageW(dialog, controlId, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int32_t>(selection);
}

void Select(HWND dialog, int controlId, int32_t index) {
    SendDlgItemMessageW(dialog, controlId, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool Checked(HWND dialog, int controlId) {
    return IsDlgButtonChecked(dialog, controlId) == BST_CHECKED;
}

void Check(HWND dialog, int controlId, bool checked) {
    CheckDlgButton(dialog, controlId, checked ? BST_CHECKED : BST_UNCHECKED);
}

WideString Text(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return WideString();
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int copied =
        GetWindowTextW(control, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return WideString(std::u16string_view(text));
}

}  // namespace

frmAdvanced::~frmAdvanced() {
    Destroy();
}

INT_PTR frmAdvanced::Run(const frmEncoderSettings& panel, AdvancedRecord& record) {
    panel_ = &panel;
    record_ = &record;
    Destroy();
    const INT_PTR result =
        DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_ADVANCED), panel.Window(),
                        &XWindow::DialogProc, reinterpret_cast<LPARAM>(this));
    record_ = nullptr;
    return result;
}

void frmAdvanced::OnCreate() {
    Fill();
}

void frmAdvanced::OnDestroy() {
    ClearHandled();
}

void frmAdvanced::Fill() {
    const HWND dialog = Window();
    const AdvancedSelections shown = SelectionsFor(*record_);
    for (int32_t index = 0; index < kFrequencyEntries; ++index)
        SendDlgItemMessageW(dialog, IDC_FREQUENCY, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(Wide(FrequencyEntryText(index).Text())));
    Select(dialog, IDC_FREQUENCY, shown.frequency);
    for (int32_t index = 0; index < kChannelEntries; ++index)
        SendDlgItemMessageW(dialog, IDC_CHANNELS, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(Wide(ChannelEntryText(index))));
    Select(dialog, IDC_CHANNELS, shown.channel);
    for (int32_t index = 0; index < kQualityEntries; ++index)
        SendDlgItemMessageW(dialog, IDC_QUALITY, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(Wide(QualityEntryText(index))));
    Select(dialog, IDC_QUALITY, shown.quality);
    Check(dialog, IDC_COPYRIGHT, shown.copyright);
    Check(dialog, IDC_ORIGINAL, shown.original);
    Check(dialog, IDC_CRC, shown.crc);
    Check(dialog, IDC_FORCE_ISO, shown.forceIso);
    SendDlgItemMessageW(dialog, IDC_EXTRA_OPTIONS, EM_SETLIMITTEXT, kExtraOptionsUnits, 0);
    SetDlgItemTextW(dialog, IDC_EXTRA_OPTIONS, Wide(shown.extraOptions.Text()));
    UpdatePreview();
}

AdvancedSelections frmAdvanced::ReadControls() const {
    const HWND dialog = Window();
    AdvancedSelections read;
    read.frequency = Selection(dialog, IDC_FREQUENCY);
    read.channel = Selection(dialog, IDC_CHANNELS);
    read.quality = Selection(dialog, IDC_QUALITY);
    read.copyright = Checked(dialog, IDC_COPYRIGHT);
    read.original = Checked(dialog, IDC_ORIGINAL);
    read.crc = Checked(dialog, IDC_CRC);
    read.forceIso = Checked(dialog, IDC_FORCE_ISO);
    read.extraOptions = Text(GetDlgItem(dialog, IDC_EXTRA_OPTIONS));
    return read;
}

void frmAdvanced::Save() {
    if (record_ != nullptr) *record_ = RecordFrom(ReadControls());
}

void frmAdvanced::UpdatePreview() {
    if (record_ == nullptr || panel_ == nullptr) return;
    Save();
    const WideString preview = PreviewText(panel_->SettingsWith(*record_));
    SetDlgItemTextW(Window(), IDC_PREVIEW, Wide(preview.Text()));
}

LRESULT frmAdvanced::OnRawMessage(HWND, UINT message, WPARAM wParam, LPARAM, int32_t*) {
    if (message != WM_COMMAND) return 0;
    const int control = LOWORD(wParam);
    const UINT notification = HIWORD(wParam);
    const bool checkBox =
        notification == BN_CLICKED &&
        std::find(std::begin(kCheckBoxes), std::end(kCheckBoxes), control) != std::end(kCheckBoxes);
    const bool list = notification == CBN_SELCHANGE &&
                      (control == IDC_FREQUENCY || control == IDC_CHANNELS || control == IDC_QUALITY);
    if (checkBox || list || (control == IDC_EXTRA_OPTIONS && notification == EN_CHANGE))
        UpdatePreview();
    return 0;
}

void frmAdvanced::OnOK() {
    Save();
    EndDialog(Window(), 1);
}

void frmAdvanced::OnCancel() {
    EndDialog(Window(), 0);
}
