#pragma once
// The six pictures of a toolkit button, built once from its description: a face per look, the icon
// reduced and centred on each, and the focus outline that is painted over them.
#include <windows.h>

#include <array>

#include "toolkit/button_look.h"
#include "toolkit/win32/button_description.h"
#include "toolkit/win32/draw_list.h"

using ButtonLooks = std::array<DrawList, kButtonLookCount>;

inline DrawList& LookOf(ButtonLooks& looks, ButtonLook look) {
    return looks[static_cast<size_t>(look)];
}

// Clears every list first. Icons come from module (the process's module when null); an icon that
// cannot be loaded leaves its looks without one.
void BuildButtonLooks(const ButtonSpec& spec, HMODULE module, ButtonLooks& looks);
