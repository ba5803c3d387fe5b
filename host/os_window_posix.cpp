// The Linux plug-in has no panel yet, so enchost has no window for one.
#include "host/os_window.h"

namespace host::os {

struct HostWindow::State {};

HostWindow::HostWindow() = default;
HostWindow::~HostWindow() = default;

bool HostWindow::Open(const std::string&, int32_t, int32_t, std::string* error) {
    *error = "the settings panel exists only in the Windows build of the plug-in; run "
             "enchost.exe configure under Wine (see the README)";
    return false;
}

uint64_t HostWindow::Handle() const {
    return 0;
}

void HostWindow::RunUntilClosed(uint64_t, const PositionReport&) {}

}  // namespace host::os
