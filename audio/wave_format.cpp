/*
 * Stores a wave-format record of variable length and answers questions about it. A record without
 * extra bytes lives inside the object, a longer one in a heap block, and current_ points at
 * whichever is in use, so the other methods need not know which it is. Bytes from outside are
 * checked by SetFromBytes and installed by CopyRecord; the setters then edit the record in place
 * and recompute the fields that depend on it. Questions about the kind of audio go through
 * EffectiveTag, which looks inside extensible records.
 */
#include "audio/wave_format.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "foundation/number_text.h"

namespace {

// Sub-formats that resolve to a plain tag, in the order they are compared.
constexpr std::uint16_t kKnownSubFormatTags[] = {1, 3, 6, 7, 2, 0x50};

bool SameGuid(const WaveGuid& a, const WaveGuid& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Later stages divide by both fields, so neither may stay 0.
void AvoidZeroDivisors(WaveFormatRecord& record) {
    if (record.nAvgBytesPerSec == 0) record.nAvgBytesPerSec = 1;
    if (record.nBlockAlign == 0) record.nBlockAlign = 1;
}

}  // namespace

clWaveFormat::clWaveFormat() = default;

// A memberwise copy would leave current_ pointing into the other object. The record is taken over
// as it stands, without recomputing its derived fields. On self-assignment CopyRecord sees its own
// address and returns.
clWaveFormat::clWaveFormat(const clWaveFormat& other) {
    CopyRecord(&other.Record());
}

clWaveFormat& clWaveFormat::operator=(const clWaveFormat& other) {
    CopyRecord(&other.Record());
    return *this;
}

clWaveFormat::~clWaveFormat() = default;

bool clWaveFormat::Set(const WaveFormatRecord& record) {
    return SetFromBytes(&record, sizeof record);
}

bool clWaveFormat::Set(const WaveFormatExtensibleRecord& record) {
    return SetFromBytes(&record, sizeof record);
}

bool clWaveFormat::SetFromBytes(const void* bytes, std::size_t availableBytes) {
    if (bytes == current_) return true;
    if (bytes == nullptr || availableBytes < sizeof(WaveFormatRecord)) return false;
    WaveFormatRecord head;
    std::memcpy(&head, bytes, sizeof head);
    // The size test above keeps this subtraction from wrapping. With 40 bytes given, 22 remain
    // after the head, so a cbSize of 22 passes and 23 is refused.
    if (availableBytes - sizeof head < head.cbSize) return false;
    CopyRecord(bytes);
    // Asks about the record just copied, so it has to follow CopyRecord. Other formats keep the
    // block alignment they came with, since width times channels does not describe their blocks.
    if (IsPcmOrFloat()) RecomputeDerived();
    // Comes after the recomputation, which can itself produce 0: one channel of 4 bits gives 4 / 8
    // = 0.
    AvoidZeroDivisors(Fields());
    return true;
}

void clWaveFormat::CopyRecord(const void* bytes) {
    if (bytes == current_) return;
    // The bytes need not be aligned or be a record object of their own.
    WaveFormatRecord head;
    std::memcpy(&head, bytes, sizeof head);
    if (head.cbSize == 0) {
        // head is a local copy, so the record survives the reset below even when bytes points into
        // the old block.
        inline_ = head;
        current_ = &inline_;
        block_.reset();
    } else {
        // The old block may be what bytes points into, so it is released only after the copy.
        const std::size_t size = sizeof(WaveFormatRecord) + head.cbSize;
        auto block = std::make_unique<std::uint8_t[]>(size);
        std::memcpy(block.get(), bytes, size);
        block_ = std::move(block);
        current_ = reinterpret_cast<WaveFormatRecord*>(block_.get());
    }
}

bool clWaveFormat::IsExtensible() const {
    // The tag alone is not enough: with a smaller cbSize, the cast in Extensible would expose
    // fields beyond the end of the block.
    return current_->wFormatTag == kWaveTagExtensible &&
           current_->cbSize >= kWaveExtensibleExtraBytes;
}

const WaveFormatExtensibleRecord* clWaveFormat::Extensible() const {
    return IsExtensible() ? reinterpret_cast<const WaveFormatExtensibleRecord*>(current_) : nullptr;
}

WaveFormatExtensibleRecord* clWaveFormat::MutableExtensible() {
    return IsExtensible() ? reinterpret_cast<WaveFormatExtensibleRecord*>(current_) : nullptr;
}

std::uint16_t clWaveFormat::EffectiveTag() const {
    const WaveFormatExtensibleRecord* extensible = Extensible();
    if (extensible == nullptr) return current_->wFormatTag;
    for (std::uint16_t tag : kKnownSubFormatTags) {
        if (SameGuid(extensible->SubFormat, StandardSubFormat(tag))) return tag;
    }
    return kWaveTagExtensible;
}

bool clWaveFormat::IsPcmOrFloat() const {
    const std::uint16_t tag = EffectiveTag();
    return tag == kWaveTagPcm || tag == kWaveTagFloat;
}

bool clWaveFormat::CanChangeWidthTo(std::uint16_t bits) const {
    if (bits == current_->wBitsPerSample) return true;
    const bool integerWidth = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // A width of 64 can be reached only from float: 32-bit float may widen to it, 16-bit PCM may
    // not.
    return IsPcmOrFloat() && (integerWidth || (EffectiveTag() == kWaveTagFloat && bits == 64));
}

std::uint32_t clWaveFormat::BytesPerSample() const {
    return std::max(current_->wBitsPerSample / 8, 1);
}

void clWaveFormat::RecomputeDerived() {
    WaveFormatRecord& record = Fields();
    // Two 16-bit factors would be multiplied as signed int and could overflow; as unsigned 32-bit
    // the largest product fits. Stereo at 24 bits gives 48 bits, so 6 bytes per frame.
    const std::uint32_t frameBits = std::uint32_t{record.wBitsPerSample} * record.nChannels;
    record.nBlockAlign = static_cast<std::uint16_t>(frameBits / 8);
    record.nAvgBytesPerSec = record.nBlockAlign * record.nSamplesPerSec;
}

void clWaveFormat::SetChannels(std::uint16_t channels) {
    // The old speaker positions say nothing about a different channel count.
    WaveFormatExtensibleRecord* extensible = MutableExtensible();
    if (extensible != nullptr && channels != Fields().nChannels) extensible->dwChannelMask = 0;
    Fields().nChannels = channels;
    RecomputeDerived();
}

void clWaveFormat::SetBits(std::uint16_t bits) {
    WaveFormatExtensibleRecord* extensible = MutableExtensible();
    // The width is compared before it is overwritten below. Setting the width a record already has
    // keeps its valid bits, such as 24 valid bits in a 32-bit container.
    if (extensible != nullptr && IsPcmOrFloat() && bits != Fields().wBitsPerSample) {
        extensible->wValidBitsPerSample = bits;
    }
    Fields().wBitsPerSample = bits;
    RecomputeDerived();
}

void clWaveFormat::SetRate(std::uint32_t samplesPerSecond) {
    Fields().nSamplesPerSec = samplesPerSecond;
    RecomputeDerived();
}

void clWaveFormat::SetSampleType(SampleType type) {
    const std::uint16_t tag = type == SampleType::Float ? kWaveTagFloat : kWaveTagPcm;
    WaveFormatExtensibleRecord* extensible = MutableExtensible();
    // An extensible record keeps its outer tag and changes only its sub-format; overwriting the
    // tag would stop IsExtensible from recognising it.
    if (extensible != nullptr) {
        extensible->SubFormat = StandardSubFormat(tag);
    } else {
        Fields().wFormatTag = tag;
    }
}

bool clWaveFormat::ToPlain() {
    const std::uint16_t tag = EffectiveTag();
    // Nothing is changed for a record that is already plain or whose sub-format matches no known
    // tag.
    if (!IsExtensible() || tag == kWaveTagExtensible) return false;
    // Codecs expect the plain form: the extensible part goes, anything after it moves down.
    const std::size_t trailing = current_->cbSize - kWaveExtensibleExtraBytes;
    auto plain = std::make_unique<std::uint8_t[]>(sizeof(WaveFormatRecord) + trailing);
    WaveFormatRecord head = *current_;
    head.wFormatTag = tag;
    head.cbSize = static_cast<std::uint16_t>(trailing);
    std::memcpy(plain.get(), &head, sizeof head);
    // Reads from the old record, so it must run before SetFromBytes replaces it. A cbSize of 32
    // leaves 10 trailing bytes, copied from offset 40 to offset 18.
    std::memcpy(plain.get() + sizeof head, Extensible() + 1, trailing);
    SetFromBytes(plain.get(), sizeof head + trailing);
    return true;
}

WideString clWaveFormat::Describe() const {
    const WaveFormatRecord& record = *current_;
    struct Field {
        const char16_t* label;
        std::int64_t value;
    };
    // The unsigned fields are widened, not reinterpreted, so a huge rate never prints negative.
    const Field fields[] = {
        {u"Format Tag: ", record.wFormatTag},
        {u"  Channels: ", record.nChannels},
        {u"  Bits per Sample: ", record.wBitsPerSample},
        {u"  Samples Per Second: ", record.nSamplesPerSec},
        {u"  Bytes Per Second: ", record.nAvgBytesPerSec},
        {u"  Block Align: ", record.nBlockAlign},
        {u"  CB Size: ", record.cbSize},
        {u"  Extensible Sub-Format: ", EffectiveTag()},
    };
    // The sub-format is hidden by dropping the last entry, so it has to stay last in the table.
    const std::size_t shown = IsExtensible() ? std::size(fields) : std::size(fields) - 1;
    WideString text;
    for (std::size_t i = 0; i < shown; ++i) {
        text.Append(fields[i].label);
        text.Append(IntegerText(fields[i].value));
    }
    return text;
}
