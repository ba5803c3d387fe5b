#pragma once
// Answers to the host's questions that need no encoder state.
#include <cstdint>

// One line naming the firms from which the MP3 audio coding technology is licensed.
inline constexpr char16_t kLicenceNotice[] =
    u"MPEG Layer-3 audio coding technology licensed from Fraunhofer IIS and Thomson.";

// Estimated output size in bytes of settings over durationMilliseconds (negative gives negative).
int64_t Estimate(const char16_t* settings, int64_t durationMilliseconds);
