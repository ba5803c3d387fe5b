// enchost configure in the Linux build: the plug-in has no panel here, and the command says so
// instead of waiting for a window that never comes.
#include <gtest/gtest.h>

#include <sstream>

#include "host/commands.h"

namespace {

TEST(EnchostConfigure, LinuxBuildSaysThePanelIsWindowsOnly) {
    std::ostringstream out, err;
    const host::Console console{out, err, false};
    const int status =
        host::RunEnchost({"configure", "--plugin", MP3_PLUGIN_PATH, "--settings", "-V 2"}, console);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("exists only in the Windows build"), std::string::npos) << err.str();
}

}  // namespace
