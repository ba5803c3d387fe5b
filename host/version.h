#pragma once
// enchost --version: enchost's own version, what the plug-in says about itself and which LAME it
// would run, so that a bug report names all three.
#include <string>

namespace host {

// A few lines; a plug-in or LAME that cannot be found is said so in its line, never an error.
std::string VersionReport(const std::string& pluginOption);

}  // namespace host
