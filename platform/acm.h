#pragma once
// Audio codec streams with the open / size / prepare / convert / unprepare / close contract of
// the Windows Audio Compression Manager, so that a Windows build can map them one to one.
//
// Conventions: every call reports kAcmNoError (0) on success and an ACM error number otherwise.
// Lengths are bytes. Formats are plain wave-format records (never the extensible form) read
// through their own cbSize; the stream keeps what it needs, so they may go away after the open.
// A header's buffers belong to the caller and must stay valid from prepare to unprepare.
//
// A backend is the system's codec manager where there is one. Without one, the backend's own
// codecs decode G.711 A-law (tag 6) and mu-law (tag 7), 8 bits per sample, to 8- or 16-bit
// integer PCM of the same rate and channel count, and every other pair fails to open with
// kAcmNotPossible.
#include <cstdint>
#include <memory>

#include "platform/wave_format.h"

namespace platform {

using AcmResult = uint32_t;
inline constexpr AcmResult kAcmNoError = 0;        // MMSYSERR_NOERROR
inline constexpr AcmResult kAcmInvalidHandle = 5;  // MMSYSERR_INVALHANDLE
inline constexpr AcmResult kAcmInvalidFlag = 10;   // MMSYSERR_INVALFLAG
inline constexpr AcmResult kAcmInvalidParam = 11;  // MMSYSERR_INVALPARAM
inline constexpr AcmResult kAcmNotPossible = 512;  // ACMERR_NOTPOSSIBLE
inline constexpr AcmResult kAcmBusy = 513;         // ACMERR_BUSY
inline constexpr AcmResult kAcmUnprepared = 514;   // ACMERR_UNPREPARED

inline constexpr uint32_t kAcmOpenNonRealtime = 0x04;    // ACM_STREAMOPENF_NONREALTIME
inline constexpr uint32_t kAcmSizeSource = 0x00;         // ACM_STREAMSIZEF_SOURCE
inline constexpr uint32_t kAcmConvertBlockAlign = 0x04;  // ACM_STREAMCONVERTF_BLOCKALIGN
inline constexpr uint32_t kAcmConvertStart = 0x10;       // ACM_STREAMCONVERTF_START
inline constexpr uint32_t kAcmConvertEnd = 0x20;         // ACM_STREAMCONVERTF_END

inline constexpr uint32_t kAcmHeaderDone = 0x00010000;      // ACMSTREAMHEADER_STATUSF_DONE
inline constexpr uint32_t kAcmHeaderPrepared = 0x00020000;  // ACMSTREAMHEADER_STATUSF_PREPARED

#pragma pack(push, 1)
// The 64-bit ACMSTREAMHEADER layout. Callers fill cbStruct, the buffers and their lengths and
// leave every other field 0; the stream sets the status and the used lengths.
struct AcmStreamHeader {
    uint32_t cbStruct = sizeof(AcmStreamHeader);
    uint32_t fdwStatus = 0;
    uint64_t dwUser = 0;
    const uint8_t* pbSrc = nullptr;
    uint32_t cbSrcLength = 0;
    uint32_t cbSrcLengthUsed = 0;
    uint64_t dwSrcUser = 0;
    uint8_t* pbDst = nullptr;
    uint32_t cbDstLength = 0;
    uint32_t cbDstLengthUsed = 0;
    uint64_t dwDstUser = 0;
    uint32_t dwReservedDriver[15] = {};
};
#pragma pack(pop)
static_assert(sizeof(AcmStreamHeader) == 124);

class AcmStream;

// *stream receives a new stream converting source to target (null on failure).
AcmResult AcmStreamOpen(AcmStream** stream, const WaveFormatRecord* source,
                        const WaveFormatRecord* target, uint32_t flags);
// An upper bound of the bytes sourceBytes convert to (flags: kAcmSizeSource).
AcmResult AcmStreamSize(AcmStream* stream, uint32_t sourceBytes, uint32_t* destinationBytes,
                        uint32_t flags);
AcmResult AcmStreamPrepareHeader(AcmStream* stream, AcmStreamHeader* header, uint32_t flags);
// Converts what fits; cbSrcLengthUsed and cbDstLengthUsed tell how much. With
// kAcmConvertBlockAlign only whole source blocks are used.
AcmResult AcmStreamConvert(AcmStream* stream, AcmStreamHeader* header, uint32_t flags);
AcmResult AcmStreamUnprepareHeader(AcmStream* stream, AcmStreamHeader* header, uint32_t flags);
AcmResult AcmStreamClose(AcmStream* stream, uint32_t flags);

struct AcmStreamCloser {
    void operator()(AcmStream* stream) const { AcmStreamClose(stream, 0); }
};
// Owns an open stream and closes it when it goes.
using AcmStreamHandle = std::unique_ptr<AcmStream, AcmStreamCloser>;

}  // namespace platform
