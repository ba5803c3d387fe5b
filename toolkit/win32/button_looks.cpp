#include "toolkit/win32/button_looks.h"

#include "toolkit/position_word.h"
#include "toolkit/win32/icons.h"
#include "toolkit/win32/memory_bitmap.h"

namespace {
using namespace position_word;

constexpr DrawRect kWholeContent{0, 0, AnchorFar, AnchorFar};
// One pixel inside the content's edge, so the outline stays clear of the face's own edge.
constexpr DrawRect kInsideEdge{1, 1, AnchorFar | Negative | 1, AnchorFar | Negative | 1};

// The looks that show the face and icon; the hot-pressed look is only ever asked for by style.
constexpr ButtonLook kFaceLooks[] = {ButtonLook::Normal, ButtonLook::Hot, ButtonLook::Pressed,
                                     ButtonLook::Disabled};

uint32_t FaceColour(const ButtonSpec& spec, ButtonLook look) {
    if (look == ButtonLook::Pressed) return spec.pressedColour;
    if (look == ButtonLook::Hot) return spec.hotColour;
    return spec.backgroundColour;
}

int32_t IconResource(const ButtonIconSpec& icon, ButtonLook look) {
    if (look == ButtonLook::Hot && icon.hotResourceId != 0) return icon.hotResourceId;
    if (look == ButtonLook::Disabled && icon.disabledResourceId != 0)
        return icon.disabledResourceId;
    return icon.resourceId;
}

// The icon drawn at its natural size over the face colour and reduced with HALFTONE, which
// averages the pixels it drops, so a large icon stays smooth at a small size. Empty when the
// icon cannot be loaded.
MemoryBitmap ReducedIcon(const ButtonIconSpec& spec, int32_t resourceId, HMODULE module,
                         uint32_t faceColour) {
    MemoryBitmap reduced;
    const int32_t side = ReducedIconSize(spec.loadSize, spec.scale);
    if (resourceId == 0 || side <= 0) return reduced;
    IconHolder icon(LoadIconScaled(module, resourceId, spec.loadSize, spec.loadSize));
    const int32_t width = IconWidth(icon.Get());
    const int32_t height = IconHeight(icon.Get());
    MemoryBitmap natural;
    if (!natural.Create(nullptr, width, height)) return reduced;
    BrushHolder face;
    face.Set(faceColour);
    natural.Fill(face.Brush());
    DrawIconEx(natural.Context(), 0, 0, icon.Get(), 0, 0, 0, nullptr, DI_NORMAL);
    if (!reduced.Create(nullptr, side, side)) return reduced;
    SetStretchBltMode(reduced.Context(), HALFTONE);
    // HALFTONE needs its brush origin set again after the mode changes.
    SetBrushOrgEx(reduced.Context(), 0, 0, nullptr);
    StretchBlt(reduced.Context(), 0, 0, side, side, natural.Context(), 0, 0, width, height,
               SRCCOPY);
    return reduced;
}

void AddFace(const ButtonSpec& spec, ButtonLook look, DrawList& list) {
    list.AddFill({kWholeContent, spec.backgroundColour});
    if (look == ButtonLook::Hot)
        list.AddBox({kWholeContent, spec.hotColour, spec.hotColour, 0, spec.cornerSize});
    if (look == ButtonLook::Pressed) {
        list.AddBox({kWholeContent, spec.pressedColour, spec.pressedColour, 0, spec.cornerSize});
    }
    if (look == ButtonLook::Normal && spec.borderColour != kNoColour) {
        list.AddBox({kWholeContent, spec.borderColour, spec.borderColour, 0, spec.cornerSize});
    }
}

// Centred on both axes; the pressed look sits one pixel right and down, as if pushed in.
int32_t CentredWord(ButtonLook look) {
    return AnchorMiddle | AlignCentre | (look == ButtonLook::Pressed ? 1 : 0);
}

void AddIconAndLabel(const ButtonSpec& spec, ButtonLook look, HMODULE module, DrawList& list) {
    const int32_t centred = CentredWord(look);
    const MemoryBitmap icon =
        ReducedIcon(spec.icon, IconResource(spec.icon, look), module, FaceColour(spec, look));
    if (!icon.IsEmpty()) {
        ImageSpec image;
        image.x = centred;
        image.y = centred;
        image.memory = &icon;
        list.AddImage(image);
    }
    if (!spec.label.empty()) {
        TextSpec text;
        text.x = centred;
        text.y = centred;
        text.text = spec.label;
        text.colour = GetSysColor(look == ButtonLook::Disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        list.AddText(text);
    }
}

}  // namespace

void BuildButtonLooks(const ButtonSpec& spec, HMODULE module, ButtonLooks& looks) {
    for (DrawList& list : looks) list.Clear();
    for (ButtonLook look : kFaceLooks) {
        if (look == ButtonLook::Disabled && !spec.disabledLook) continue;
        DrawList& list = LookOf(looks, look);
        AddFace(spec, look, list);
        AddIconAndLabel(spec, look, module, list);
    }
    if (!spec.noFocusLook) {
        LookOf(looks, ButtonLook::FocusOverlay)
            .AddBox({kInsideEdge, kNoColour, spec.focusColour, 0, spec.cornerSize});
    }
}
