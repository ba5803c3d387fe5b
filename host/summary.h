#pragma once
// The closing report of an encode run: one line per file and a total.
#include <string>
#include <vector>

#include "host/conversion.h"
#include "host/settings_check.h"

namespace host {

std::string DurationText(double seconds);  // "9.5 s", "3:25.4", "1:02:03.0"
std::string SizeText(int64_t bytes);       // "812 B", "161.3 kB", "4.12 MB"

// Why a converted file deserves a second look (it holds less audio than its header promises);
// empty when nothing is amiss.
std::string OutcomeWarning(const ConversionOutcome& outcome);

// The settings are shown as given and, when the plug-in ignores or changes some, as it reads them.
std::string Summary(const std::vector<ConversionJob>& jobs,
                    const std::vector<ConversionOutcome>& outcomes,
                    const ConversionSettings& settings, const SettingsReading& reading,
                    uint64_t peakResidentBytes);

}  // namespace host
