#pragma once
// The format record enchost hands to the plug-in: a WAVEFORMATEX (with its cbSize extra bytes)
// at the start of 68 bytes. Either the WAV file's own "fmt " chunk or the PCM / float layout
// nearest to what a decoder delivers.
#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace host {

inline constexpr uint16_t kFormatPcm = 1;
inline constexpr uint16_t kFormatFloat = 3;
inline constexpr uint16_t kFormatALaw = 6;
inline constexpr uint16_t kFormatMuLaw = 7;
inline constexpr uint16_t kFormatExtensible = 0xFFFE;
inline constexpr size_t kRecordBytes = 68;

struct HostFormat {
    std::array<uint8_t, kRecordBytes> record{};

    uint16_t FormatTag() const { return Word(0); }
    uint16_t Channels() const { return Word(2); }
    uint32_t SampleRate() const { return Long(4); }
    uint16_t BlockAlign() const { return Word(12); }
    uint16_t BitsPerSample() const { return Word(14); }
    uint16_t ExtraBytes() const { return Word(16); }
    // For the extensible form, the first two bytes of the sub-format GUID (its format tag).
    uint16_t SubFormatTag() const;
    uint32_t ChannelMask() const;  // 0 unless extensible
    // "24-bit PCM, 6 ch, 48000 Hz" and the like, for summaries and errors.
    std::string Describe() const;

    uint16_t Word(size_t offset) const {
        return static_cast<uint16_t>(record[offset] | record[offset + 1] << 8);
    }
    uint32_t Long(size_t offset) const {
        return Word(offset) | static_cast<uint32_t>(Word(offset + 2)) << 16;
    }
};

enum class SampleKind { Integer, Float };

// A plain or, beyond two channels, extensible record for integer or float samples.
HostFormat MakeLayout(SampleKind kind, uint16_t bits, uint16_t channels, uint32_t rate);
// The speaker mask a file with this many channels most likely carries (WAV channel order).
uint32_t DefaultChannelMask(uint16_t channels);

// The "fmt " chunk of a RIFF/RF64 WAVE stream, as stored (16 bytes or more); nullopt when the
// stream is not such a file or has no complete chunk.
std::optional<std::string> ReadWavFormatChunk(std::istream& in);
// The "fmt " chunk as a record, for samples of any format (a compressed one among them): the
// plug-in copies 18 + cbSize bytes, so the extra bytes are cut to what the chunk holds and the
// record must fit the 68 bytes. nullopt when it does not, or the chunk is too short.
std::optional<HostFormat> StoredRecord(const std::string& fmtChunk);
// The file's own record, when it describes PCM, float or G.711 samples the plug-in can take as
// they are stored and fits the 68 bytes; nullopt otherwise (the caller then decodes).
std::optional<HostFormat> PassThroughFormat(const std::string& fmtChunk);

}  // namespace host
