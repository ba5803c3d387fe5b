#pragma once
// The settings string read before converting, by the plug-in's own parser and rules, to tell the
// user what the plug-in will ignore or change: an unknown name, a name without its value, a bit
// rate that is not allowed. The plug-in itself drops such items without a word.
#include <string>
#include <vector>

namespace host {

struct SettingsReading {
    std::vector<std::string> warnings;  // one line each, in the order of the settings
    // The settings as the plug-in will apply them, written as a settings string: ignored items
    // left out, changed values as they become. Equal to the given text when nothing is amiss.
    std::string applied;
};

SettingsReading ReadSettingsAsPluginDoes(const std::string& settings);

}  // namespace host
