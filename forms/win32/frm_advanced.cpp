/*
 * Runs a modal dialog that edits the caller's record and previews the resulting options. Run
 * stores the panel and the record, and creation then sets up the lists and fills the controls from
 * that record. A change in a control goes to UpdatePreview, which first saves the controls into
 * the record and then asks the panel for the settings text. The record is therefore written while
 * the dialog is still open, so a caller has to pass a copy and keep it only when Run returns 1.
 */
#include "forms/win32/frm_advanced.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "forms/win32/frm_encoder_settings.h"
#include "resources/resource_ids.h"
#include "toolkit/win32/screen_dpi.h"

namespace {

// A click on one of these refreshes the preview; a check box missing here would change without
// doing so.
constexpr int kCheckBoxes[] = {IDC_CRC, IDC_COPYRIGHT, IDC_ORIGINAL, IDC_FORCE_ISO};
// The lists' entries, in pixels at 96 DPI: room for a 16-pixel icon at 4 pixels from the left,
// and the text after it, aligned alike in all three lists.
constexpr int32_t kEntryHeight = 22;
constexpr int32_t kIconSize = 16;

struct ToolTipText {
    int controlId;
    const char16_t* text;  // \r breaks the line
};
// Each entry takes the tool tip of the same index in toolTips_, so the two sizes must match.
constexpr ToolTipText kToolTips[] = {
    {IDC_QUALITY,
     u"Sets the internal algorithm, this quality is in addition to Bit-rate specified on main "
     u"page."},
    {IDC_COPYRIGHT, u"Checked: audio is copyright"},
    {IDC_ORIGINAL, u"Checked: audio is original (not a copy)"},
    {IDC_CRC,
     u"Checked: a cyclic redundancy check code is added to each frame, allowing detection of "
     u"errors\rin MP3 stream. However, it takes 16 bits per frame and will slightly reduce sound "
     u"quality."},
    {IDC_FORCE_ISO,
     u"Checked: LAME will enforce the 7680 bit limitation on total frame size, resulting in "
     u"wasted bits for high\rbitrate encodings but will ensure strict ISO compatibility (might "
     u"be required by certain players)."},
};

// wchar_t is 16 bits wide on Windows, so the same units can be passed without conversion.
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

// The buffer has one unit more than the length, for the terminator. The reported length can exceed
// the real one, so the text is cut to what was copied.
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
    // Done here because a base destructor runs when this class's members and overrides are already
    // gone.
    Destroy();
}

INT_PTR frmAdvanced::Run(const frmEncoderSettings& panel, AdvancedRecord& record) {
    panel_ = &panel;
    record_ = &record;
    Destroy();
    // Blocks until EndDialog, whose value becomes the result. The last argument hands this object
    // to the dialog procedure.
    const INT_PTR result =
        DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_ADVANCED), panel.Window(),
                        &XWindow::DialogProc, reinterpret_cast<LPARAM>(this));
    // From here Save and UpdatePreview do nothing, so the caller's record is not touched after
    // Run.
    record_ = nullptr;
    return result;
}

void frmAdvanced::OnCreate() {
    // The lists and icons must be ready before Fill adds entries that use them.
    SetUpLists();
    Fill();
}

void frmAdvanced::OnDestroy() {
    for (XToolTip& toolTip : toolTips_) toolTip.Detach();
    frequencyList_.Release();
    channelList_.Release();
    qualityList_.Release();
    frequencyIcon_.Release();
    channelIcon_.Release();
    ClearHandled();
}

void frmAdvanced::SetUpLists() {
    const HWND dialog = Window();
    frequencyList_.Setup(GetDlgItem(dialog, IDC_FREQUENCY), kEntryHeight);
    channelList_.Setup(GetDlgItem(dialog, IDC_CHANNELS), kEntryHeight);
    qualityList_.Setup(GetDlgItem(dialog, IDC_QUALITY), kEntryHeight);
    // Only the icon size is scaled here, for example from 16 to 24 at 144 DPI; the entry height
    // goes to Setup unscaled.
    const int32_t iconSize = ScaleForDpi(kIconSize);
    frequencyIcon_.LoadScaled(ResourceModule(), IDI_FREQUENCY, iconSize, iconSize);
    channelIcon_.LoadScaled(ResourceModule(), IDI_CHANNELS, iconSize, iconSize);
}

void frmAdvanced::AttachToolTips() {
    static_assert(std::size(kToolTips) == std::tuple_size_v<decltype(toolTips_)>);
    for (size_t index = 0; index < std::size(kToolTips); ++index) {
        SimpleToolTipSpec spec;
        spec.target = GetDlgItem(Window(), kToolTips[index].controlId);
        spec.text = kToolTips[index].text;
        toolTips_[index].AttachSimple(spec);
    }
}

void frmAdvanced::Fill() {
    const HWND dialog = Window();
    // Taken as a copy of the record's state, so a save during filling cannot alter what is still
    // to be shown.
    const AdvancedSelections shown = SelectionsFor(*record_);
    for (int32_t index = 0; index < kFrequencyEntries; ++index)
        frequencyList_.AddEntry(FrequencyEntryText(index).View(), frequencyIcon_.Get());
    // Selecting comes after adding, since an index without an entry cannot be selected.
    Select(dialog, IDC_FREQUENCY, shown.frequency);
    for (int32_t index = 0; index < kChannelEntries; ++index)
        channelList_.AddEntry(ChannelEntryText(index), channelIcon_.Get());
    Select(dialog, IDC_CHANNELS, shown.channel);
    for (int32_t index = 0; index < kQualityEntries; ++index)
        qualityList_.AddEntry(QualityEntryText(index));
    Select(dialog, IDC_QUALITY, shown.quality);
    Check(dialog, IDC_COPYRIGHT, shown.copyright);
    Check(dialog, IDC_ORIGINAL, shown.original);
    Check(dialog, IDC_CRC, shown.crc);
    Check(dialog, IDC_FORCE_ISO, shown.forceIso);
    AttachToolTips();
    // The limit binds what the user types or pastes, not text set by the program.
    SendDlgItemMessageW(dialog, IDC_EXTRA_OPTIONS, EM_SETLIMITTEXT, kExtraOptionsUnits, 0);
    // Setting the text can raise EN_CHANGE and so save the whole dialog. It comes after the other
    // controls, which would otherwise be read half filled.
    SetDlgItemTextW(dialog, IDC_EXTRA_OPTIONS, Wide(shown.extraOptions.Text()));
    // Selecting and checking from code send no notification, so the first preview is asked for
    // here.
    UpdatePreview();
}

// A list without a selection is read as -1, which RecordFrom then receives.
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
    // The preview is built from the record, so the controls must be read into it first.
    Save();
    const WideString preview = PreviewText(panel_->SettingsWith(*record_));
    SetDlgItemTextW(Window(), IDC_PREVIEW, Wide(preview.Text()));
}

LRESULT frmAdvanced::OnRawMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  int32_t* handled) {
    // The first list that marks the message as handled ends the routing, and its result is
    // returned.
    for (_CmbQuality* list : {&frequencyList_, &channelList_, &qualityList_}) {
        const LRESULT result = list->RouteMessage(window, message, wParam, lParam, handled);
        if (*handled != 0) return result;
    }
    if (message != WM_COMMAND) return 0;
    const int control = LOWORD(wParam);
    const UINT notification = HIWORD(wParam);
    // BN_CLICKED is 0, so the notification code alone proves little and the identifier is checked
    // as well.
    const bool checkBox =
        notification == BN_CLICKED &&
        std::find(std::begin(kCheckBoxes), std::end(kCheckBoxes), control) != std::end(kCheckBoxes);
    if (checkBox || (control == IDC_EXTRA_OPTIONS && notification == EN_CHANGE)) UpdatePreview();
    return 0;
}

void frmAdvanced::_CmbQuality::OnChange(const std::u16string&) {
    // The text passed in is not needed, because the preview reads all controls again.
    form_.UpdatePreview();
}

void frmAdvanced::OnOK() {
    // Must come before EndDialog, while the controls can still be read.
    Save();
    EndDialog(Window(), 1);
}

void frmAdvanced::OnCancel() {
    // The record may already hold changed choices from the preview; the 0 tells the caller to drop
    // them.
    EndDialog(Window(), 0);
}
