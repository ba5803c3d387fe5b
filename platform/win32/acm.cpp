/*
 * Passes audio conversion calls on to Windows' Audio Compression Manager. Opening makes a heap
 * object that pairs the system's stream handle with the source format's block size; the other
 * calls take that object back, and a successful close deletes it. Bad pointers are answered here,
 * everything else with the system's own result code. A header has to be prepared before it is
 * converted, and unprepared before its stream is closed.
 */
#include "platform/acm.h"

// clang-format off
#include <windows.h>
#include <mmreg.h>
#include <msacm.h>
// clang-format on

#include <cstddef>

namespace platform {

// The shared header is the system's own structure, so it is handed over as it is.
static_assert(sizeof(AcmStreamHeader) == sizeof(ACMSTREAMHEADER));
// Equal sizes alone would not show that members had moved, so two offsets are compared as well.
static_assert(offsetof(AcmStreamHeader, pbDst) == offsetof(ACMSTREAMHEADER, pbDst));
static_assert(offsetof(AcmStreamHeader, dwReservedDriver) ==
              offsetof(ACMSTREAMHEADER, dwReservedDriver));
static_assert(sizeof(WaveFormatRecord) == sizeof(WAVEFORMATEX));

// The system's stream and what a conversion needs to know of its source.
class AcmStream {
  public:
    AcmStream(HACMSTREAM stream, uint16_t sourceBlockAlign)
        : stream_(stream), sourceBlockAlign_(sourceBlockAlign) {}
    HACMSTREAM Get() const { return stream_; }
    // Some codec managers (Wine's G.711) use every byte even when asked for whole blocks.
    uint32_t WholeBlocks(uint32_t bytes) const {
        // Rounds down: with 4-byte blocks, 1027 bytes become 1024. A block size of 0 or 1 leaves
        // the count as it is, which also avoids a division by zero.
        return sourceBlockAlign_ > 1 ? bytes - bytes % sourceBlockAlign_ : bytes;
    }

  private:
    // Not closed on destruction; AcmStreamClose does that.
    HACMSTREAM stream_;
    uint16_t sourceBlockAlign_;
};

namespace {

HACMSTREAM AsStream(AcmStream* stream) {
    return stream->Get();
}

ACMSTREAMHEADER* AsHeader(AcmStreamHeader* header) {
    return reinterpret_cast<ACMSTREAMHEADER*>(header);
}

// The system reads a format only through its pointer, never writes it.
WAVEFORMATEX* AsFormat(const WaveFormatRecord* format) {
    return reinterpret_cast<WAVEFORMATEX*>(const_cast<WaveFormatRecord*>(format));
}

}  // namespace

AcmResult AcmStreamOpen(AcmStream** stream, const WaveFormatRecord* source,
                        const WaveFormatRecord* target, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidParam;
    *stream = nullptr;
    // From here on, a failure leaves the caller's stream null.
    if (source == nullptr || target == nullptr) return kAcmInvalidParam;
    HACMSTREAM opened = nullptr;
    const MMRESULT result =
        ::acmStreamOpen(&opened, nullptr, AsFormat(source), AsFormat(target), nullptr, 0, 0, flags);
    if (result != MMSYSERR_NOERROR) return result;
    // The system's stream is already open, so it must be closed when its wrapper cannot be
    // allocated; nothing else would hold the handle.
    try {
        *stream = new AcmStream(opened, source->nBlockAlign);
    } catch (...) {
        ::acmStreamClose(opened, 0);
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

AcmResult AcmStreamSize(AcmStream* stream, uint32_t sourceBytes, uint32_t* destinationBytes,
                        uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    if (destinationBytes == nullptr) return kAcmInvalidParam;
    DWORD size = 0;
    const MMRESULT result = ::acmStreamSize(AsStream(stream), sourceBytes, &size, flags);
    if (result == MMSYSERR_NOERROR) *destinationBytes = size;
    return result;
}

AcmResult AcmStreamPrepareHeader(AcmStream* stream, AcmStreamHeader* header, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    if (header == nullptr) return kAcmInvalidParam;
    return ::acmStreamPrepareHeader(AsStream(stream), AsHeader(header), flags);
}

AcmResult AcmStreamConvert(AcmStream* stream, AcmStreamHeader* header, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    if (header == nullptr) return kAcmInvalidParam;
    if (!(flags & kAcmConvertBlockAlign))
        return ::acmStreamConvert(AsStream(stream), AsHeader(header), flags);
    // The shortened length lasts for this call only: with 2-byte blocks, 161 goes in as 160. It is
    // put back even on failure, because unpreparing expects the length the header was prepared
    // with.
    const uint32_t length = header->cbSrcLength;
    header->cbSrcLength = stream->WholeBlocks(length);
    const AcmResult result = ::acmStreamConvert(AsStream(stream), AsHeader(header), flags);
    header->cbSrcLength = length;
    return result;
}

AcmResult AcmStreamUnprepareHeader(AcmStream* stream, AcmStreamHeader* header, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    if (header == nullptr) return kAcmInvalidParam;
    return ::acmStreamUnprepareHeader(AsStream(stream), AsHeader(header), flags);
}

AcmResult AcmStreamClose(AcmStream* stream, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    const AcmResult result = ::acmStreamClose(AsStream(stream), flags);
    // After a refused close, as when the stream is busy, the object stays valid for another try.
    if (result == MMSYSERR_NOERROR) delete stream;
    return result;
}

}  // namespace platform
