#pragma once
#include <string>

namespace platform {

// The folder of the file this code was loaded from, ending in '/'; empty when unknown.
std::string ModuleFolder();

}  // namespace platform
