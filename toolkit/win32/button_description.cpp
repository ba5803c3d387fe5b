/*
 * Fills in the description of a help button, with sizes that follow the screen's resolution and
 * fixed colours for its hot, pressed and focused looks.
 */
#include "toolkit/win32/button_description.h"

#include "resources/resource_ids.h"
#include "toolkit/win32/screen_dpi.h"

ButtonSpec HelpButtonSpec(int32_t x, int32_t y, HMODULE module) {
    const HelpButtonGeometry geometry = HelpButtonGeometryAt(ScreenDpi());
    ButtonSpec spec;
    spec.x = x;
    spec.y = y;
    spec.width = geometry.size;
    spec.height = geometry.size;
    // Built, not assigned from a literal: g++ 12 warns falsely (-Wrestrict) about that assignment.
    spec.text = std::u16string(u"?");
    spec.module = module;
    spec.backgroundColour = GetSysColor(COLOR_BTNFACE);
    spec.hotColour = 0xD7D7D7;
    spec.pressedColour = 0xBEBEBE;
    // Colours hold red in the low byte, so this is blue D7, green 78, red 0. borderColour keeps
    // its default, which means no border.
    spec.focusColour = 0xD77800;
    spec.cornerSize = geometry.cornerSize;
    spec.icon.resourceId = IDI_HELP;
    spec.icon.loadSize = geometry.iconLoadSize;
    spec.icon.scale = geometry.iconScale;
    return spec;
}
