#pragma once
// The first frame LAME writes when it can go back to the start of its output: a silent frame
// that holds the Xing header (frame and byte counts, a 100-point seek table) and the LAME tag
// (encoder delay and padding, so that players can cut the stream to the input's exact length).
// LAME cannot go back on a pipe, so the host adds it to what the plug-in handed back.
#include <cstdint>
#include <string>
#include <vector>

#include "host/mpeg_stream.h"

namespace host {

struct EncodedInput {
    int64_t frames = 0;             // delivered to the plug-in
    uint32_t sampleRate = 0;        // of those frames
    uint32_t encoderInputRate = 0;  // what the plug-in fed LAME; 0 when it is the same
};

// The frame for this stream, of the stream's own version, rate and channel mode.
std::vector<uint8_t> BuildInfoFrame(const MpegStream& stream, const EncodedInput& input);

// Puts the frame in front of the audio of the MP3 file at path (after a leading ID3v2 tag),
// replacing an info frame that is already there. A file that is no clean Layer III stream is
// left as it is. False with the reason when the file cannot be read or rewritten.
bool AddInfoFrame(const std::string& path, const EncodedInput& input, std::string* error);

}  // namespace host
