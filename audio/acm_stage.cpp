/*
 * Changes the format tag of audio blocks, either through a codec stream or, for PCM to float at
 * one rate, by direct sample conversion. Open picks the way and records it in stream_,
 * pcmToFloatOnly_ and narrowTo16Bits_, which Process then follows. A block for the stream goes
 * through Enqueue into queue_, ConvertQueued cuts off the whole codec blocks, and ConvertBytes
 * runs them into output_. The stream and the queued remainder carry over between Process calls, so
 * unrelated conversions need a Reset between them.
 */
#include "audio/acm_stage.h"

#include <algorithm>

#include "audio/sample_format.h"

namespace {

// Width and channel count are not compared: blocks that differ only there pass through unchanged,
// so both must be settled before this stage.
bool SameTagAndRate(const clWaveFormat& a, const clWaveFormat& b) {
    return a.EffectiveTag() == b.EffectiveTag() &&
           a.Record().nSamplesPerSec == b.Record().nSamplesPerSec;
}

}  // namespace

clWaveFormat clAcmStage::DecodedFormat(const clWaveFormat& compressed) {
    const WaveFormatRecord& source = compressed.Record();
    WaveFormatRecord pcm{
        kWaveTagPcm, source.nChannels, source.nSamplesPerSec, 0, 0, kDecodedBits, 0};
    clWaveFormat decoded;
    decoded.Set(pcm);
    return decoded;
}

bool clAcmStage::Open(const clWaveFormat& source, const clWaveFormat& target) {
    // An 8-bit source is offered as it is first and as 16-bit only if that fails; a 24-bit one is
    // narrowed on the first attempt already.
    return OpenAttempt(source, target, false) || OpenAttempt(source, target, true);
}

bool clAcmStage::OpenAttempt(const clWaveFormat& source, const clWaveFormat& target, bool second) {
    stream_.reset();
    firstConversionPending_ = true;
    pcmToFloatOnly_ = narrowTo16Bits_ = false;
    source_ = source;
    target_ = target;
    if (SameTagAndRate(source_, target_)) return true;
    const bool sameRate = source_.Record().nSamplesPerSec == target_.Record().nSamplesPerSec;
    if (source_.EffectiveTag() == kWaveTagPcm && target_.EffectiveTag() == kWaveTagFloat &&
        sameRate) {
        pcmToFloatOnly_ = true;
        return true;
    }
    // Codecs expect plain records, and many accept no PCM wider than 16 bits.
    source_.ToPlain();
    target_.ToPlain();
    if (source_.Record().wBitsPerSample > 16 || second) {
        narrowTo16Bits_ = true;
        source_.SetBits(16);
    }
    platform::AcmStream* stream = nullptr;
    const platform::AcmResult result = platform::AcmStreamOpen(
        &stream, &source_.Record(), &target_.Record(), platform::kAcmOpenNonRealtime);
    stream_.reset(stream);
    return result == platform::kAcmNoError && stream_ != nullptr;
}

bool clAcmStage::Process(clAudioBuffer& source, const clWaveFormat& target, bool final) {
    if (SameTagAndRate(source.Format(), target)) {
        output_.Borrow(source);
        return true;
    }
    // An open stream or the float shortcut is reused without comparing its formats with these, so
    // a change of formats needs Open or Reset first.
    if (!stream_ && !pcmToFloatOnly_ && !Open(source.Format(), target)) return false;
    if (pcmToFloatOnly_) {
        if (!ConvertSampleFormat(temporary_, source, 32, true)) return false;
        const clAudioBuffer& converted = temporary_;
        return output_.Assign(converted.Data(), converted.Valid(), converted.Format());
    }
    if (!Enqueue(source)) return false;
    // The result is held back so that the queue is compacted after a failure as well.
    const bool converted = ConvertQueued(final);
    // The queue may have borrowed the block, which is gone after this call.
    queue_.Compact(0);
    if (final) queue_.Clear();
    return converted;
}

bool clAcmStage::Enqueue(clAudioBuffer& source) {
    if (!narrowTo16Bits_) {
        // The queue borrows only while it is empty; behind a waiting remainder the block is
        // copied.
        queue_.Append(source, true);
        return true;
    }
    if (!ConvertSampleFormat(temporary_, source, 16, false)) return false;
    queue_.Append(static_cast<const clAudioBuffer&>(temporary_));
    return true;
}

bool clAcmStage::ConvertQueued(bool final) {
    // A block size of zero counts as 1, or the remainder below would divide by zero. With 10 bytes
    // queued and blocks of 4, 8 are converted and 2 wait.
    const std::uint32_t blockAlign =
        std::max<std::uint32_t>(queue_.Format().Record().nBlockAlign, 1);
    const std::uint32_t bytes = queue_.Available() - queue_.Available() % blockAlign;
    if (bytes == 0) return output_.Assign(static_cast<void*>(nullptr), 0, target_, false);
    return ConvertBytes(bytes, final);
}

bool clAcmStage::ConvertBytes(std::uint32_t bytes, bool final) {
    std::uint32_t destinationBytes = 0;
    if (platform::AcmStreamSize(stream_.get(), bytes, &destinationBytes,
                                platform::kAcmSizeSource) != platform::kAcmNoError) {
        return false;
    }
    if (!output_.Assign(static_cast<void*>(nullptr), destinationBytes, target_, false))
        return false;
    // Assign marks all the room as valid; zero keeps a failure below from presenting unwritten
    // bytes as output.
    output_.SetValid(0);

    clAudioBuffer& taken = queue_.Take(bytes);
    platform::AcmStreamHeader header;
    header.pbSrc = taken.Data();
    header.cbSrcLength = bytes;
    header.pbDst = output_.Data();
    header.cbDstLength = destinationBytes;
    if (platform::AcmStreamPrepareHeader(stream_.get(), &header, 0) != platform::kAcmNoError) {
        queue_.PutBack(bytes);
        return false;
    }
    std::uint32_t flags = final ? platform::kAcmConvertEnd : platform::kAcmConvertBlockAlign;
    if (firstConversionPending_) flags |= platform::kAcmConvertStart;
    firstConversionPending_ = false;
    const platform::AcmResult result = platform::AcmStreamConvert(stream_.get(), &header, flags);
    platform::AcmStreamUnprepareHeader(stream_.get(), &header, 0);
    if (result != platform::kAcmNoError) {
        queue_.PutBack(bytes);  // kept for another try rather than lost
        return false;
    }
    // Of 4608 bytes offered and 4096 used, 512 return to the front of the queue. The minimum keeps
    // the unsigned subtraction from wrapping.
    queue_.PutBack(bytes - std::min(header.cbSrcLengthUsed, bytes));
    output_.SetValid(header.cbDstLengthUsed);
    return true;
}

void clAcmStage::Reset() {
    stream_.reset();
    queue_.Clear();
    firstConversionPending_ = true;
    pcmToFloatOnly_ = narrowTo16Bits_ = false;
}

void clAcmStage::Release() {
    Reset();
    queue_.Release();
    output_.Reset();
    temporary_.Reset();
}
