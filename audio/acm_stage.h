#pragma once

// The last stage of the conversion chain: any remaining change of format tag, through a codec
// stream. Whole source blocks are fed from a queue; a remainder waits for the next call.
//
// Conventions: counts are bytes. The first conversion of a stream carries the start flag and the
// final one the end flag; what does not fill a block after the final call is dropped.

#include <cstdint>

#include "audio/audio_buffer.h"
#include "audio/byte_queue.h"
#include "audio/wave_format.h"
#include "platform/acm.h"

class clAcmStage {
  public:
    // Codecs decode to 16-bit PCM (G.711 and the ADPCM formats alike): wider output would only
    // carry zeros, narrower output would lose what the codec keeps.
    static constexpr std::uint16_t kDecodedBits = 16;
    // The plain PCM record a compressed source decodes to: its channels and rate, kDecodedBits.
    static clWaveFormat DecodedFormat(const clWaveFormat& compressed);

    // Prepares the conversion from source to target. Equal tags and rates, and PCM to float at
    // one rate, need no stream; otherwise a stream is opened, with 16-bit input when the source
    // is wider or the first attempt fails. False when no stream can be opened.
    bool Open(const clWaveFormat& source, const clWaveFormat& target);
    // Converts one block into Output(); opens the stream first when there is none.
    bool Process(clAudioBuffer& source, const clWaveFormat& target, bool final);
    // Valid until the next call.
    clAudioBuffer& Output() { return output_; }
    // Closes the stream and empties the queue; the storage stays for the next conversion.
    void Reset();
    // Reset, and frees all storage.
    void Release();

    bool HasStream() const { return stream_ != nullptr; }
    bool ConvertsPcmToFloat() const { return pcmToFloatOnly_; }
    bool NarrowsTo16Bits() const { return narrowTo16Bits_; }
    // The formats given to the stream.
    const clWaveFormat& SourceFormat() const { return source_; }
    const clWaveFormat& TargetFormat() const { return target_; }
    std::uint32_t Queued() const { return queue_.Available(); }

  private:
    bool OpenAttempt(const clWaveFormat& source, const clWaveFormat& target, bool second);
    bool Enqueue(clAudioBuffer& source);
    bool ConvertQueued(bool final);
    bool ConvertBytes(std::uint32_t bytes, bool final);

    platform::AcmStreamHandle stream_;
    clWaveFormat source_;
    clWaveFormat target_;
    clAudioBuffer output_;
    clAudioBuffer temporary_;
    clByteQueue queue_;
    bool firstConversionPending_ = true;
    bool pcmToFloatOnly_ = false;
    bool narrowTo16Bits_ = false;
};
