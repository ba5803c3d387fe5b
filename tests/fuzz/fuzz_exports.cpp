// Drives the nine exports as hosts do and as they should not: random format records, settings
// strings, targets and block splits, in any call order (blocks and ends without a Begin, Begins
// one after another, Destroy in the middle of a conversion). The LAME beside this program is a
// stand-in that only reads its input, so that a run costs little more than the plug-in's own
// work. Nothing may crash, read or write out of bounds, or break the contract of the results.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/wave_format.h"
#include "foundation/utf8.h"
#include "platform/file.h"
#include "platform/module.h"
#include "plugin/exports.h"

namespace {

// A failed expectation is a finding: stop with a stack, as a sanitizer would.
void Expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "contract broken: %s\n", what);
    __builtin_trap();
}

// With FUZZ_EXPORTS_CALLS set, each call is listed on stderr, to tell what a finding did.
bool listCalls = false;

template <typename... Values>
void List(const char* format, Values... values) {
    if (listCalls) std::fprintf(stderr, format, values...);
}

std::string Narrow(const char16_t* text) {
    if (text == nullptr) return "(null)";
    std::string narrow;
    for (; *text != 0; ++text) narrow += *text < 128 ? static_cast<char>(*text) : '?';
    return narrow;
}

// Reads every byte, so that the sanitizer sees memory the plug-in hands out.
void Touch(const uint8_t* bytes, size_t count) {
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < count; ++i) sink = sink ^ bytes[i];
}

int nullLog = -1;

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

uint32_t PickRate(FuzzedDataProvider& input) {
    static constexpr uint32_t kRates[] = {8000,  11025,  16000,  22050,  32000, 44100, 48000,
                                          96000, 192000, 384000, 768000, 0,     1000,  7999};
    // Rates stay modest: a filter is designed for every rate pair, and a rate of a few hertz
    // raised to 8 kHz takes seconds to flush.
    if (input.ConsumeBool()) return input.ConsumeIntegralInRange<uint32_t>(1000, 200000);
    return input.PickValueInArray(kRates);
}

// A format record as a host might fill it, sometimes with fields that disagree.
HostFormatRecord PickFormat(FuzzedDataProvider& input) {
    static constexpr uint16_t kTags[] = {kWaveTagPcm, kWaveTagFloat, kWaveTagExtensible, 6,
                                         7,           0x55};
    static constexpr uint16_t kBits[] = {8, 16, 24, 32, 64, 0, 20, 12};
    WaveFormatExtensibleRecord record{};
    record.Format.wFormatTag = input.PickValueInArray(kTags);
    record.Format.nChannels = input.ConsumeIntegralInRange<uint16_t>(0, 9);
    record.Format.nSamplesPerSec = PickRate(input);
    record.Format.wBitsPerSample = input.PickValueInArray(kBits);
    record.Format.nBlockAlign =
        static_cast<uint16_t>(record.Format.nChannels * record.Format.wBitsPerSample / 8);
    if (input.ConsumeIntegralInRange(0, 15) == 0)
        record.Format.nBlockAlign = input.ConsumeIntegral<uint16_t>();
    record.Format.nAvgBytesPerSec = record.Format.nBlockAlign * record.Format.nSamplesPerSec;
    if (record.Format.wFormatTag == kWaveTagExtensible || input.ConsumeIntegralInRange(0, 7) == 0) {
        record.Format.cbSize = input.ConsumeBool() ? kWaveExtensibleExtraBytes
                                                   : input.ConsumeIntegralInRange<uint16_t>(0, 60);
        record.wValidBitsPerSample = record.Format.wBitsPerSample;
        record.dwChannelMask = input.ConsumeIntegral<uint32_t>();
        static constexpr uint16_t kSubFormats[] = {kWaveTagPcm, kWaveTagFloat, 6, 7, 0x55};
        record.SubFormat = StandardSubFormat(input.PickValueInArray(kSubFormats));
    }
    HostFormatRecord host{};
    std::memcpy(host.bytes, &record, sizeof record);
    return host;
}

// Options the plug-in reads, in any order and number, and now and then raw text.
std::u16string PickSettings(FuzzedDataProvider& input) {
    static constexpr const char* kOptions[] = {"-V 2",
                                               "-V 9.5",
                                               "-b 320",
                                               "-b 16",
                                               "-b 1000",
                                               "--abr",
                                               "--freeformat",
                                               "-freq=\"8000\"",
                                               "-freq=\"48000\"",
                                               "-freq=\"4000\"",
                                               "-freq=\"250000\"",
                                               "-freq=\"11025\"",
                                               "-channels=\"mono\"",
                                               "-channels=\"stereo\"",
                                               "-channels=\"joint stereo\"",
                                               "-q 3",
                                               "--cbr_only",
                                               "-crc=\"1\"",
                                               "--extracli=\"{_lameqt_}x y{_lameqt_}\"",
                                               "--extracli=\"--stand-in-exits\""};
    std::string text;
    const int count = input.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < count; ++i) {
        if (!text.empty()) text += ' ';
        text += input.ConsumeIntegralInRange(0, 9) == 0 ? input.ConsumeRandomLengthString(24)
                                                        : input.PickValueInArray(kOptions);
    }
    return Wide(text);
}

// Output targets; files go to a scratch folder of this run, never beside the sources.
std::vector<std::u16string> targets;

const char16_t* PickTarget(FuzzedDataProvider& input) {
    const size_t pick = input.ConsumeIntegralInRange<size_t>(0, targets.size());
    return pick < targets.size() ? targets[pick].c_str() : nullptr;
}

// One encoder with the host-side memory its calls point into.
struct Slot {
    void* encoder = nullptr;
    HostFormatRecord format{};
    HostFormatRecord* formatSeen = nullptr;  // where the last Begin left the format pointer
    std::u16string settings;
    std::u16string priority;
    bool memory = false;
};

void Create(FuzzedDataProvider& input, Slot& slot) {
    if (slot.encoder != nullptr) return;
    static const uint64_t kLogs[] = {0, ~uint64_t{0}, static_cast<uint64_t>(nullLog)};
    const EncCreateRecord record{input.PickValueInArray(kLogs), 0, input.PickValueInArray(kLogs)};
    slot.encoder = ENC_Create(input.ConsumeIntegralInRange(0, 7) == 0 ? nullptr : &record);
    Expect(slot.encoder != nullptr, "Create gives an encoder");
}

void Destroy(Slot& slot) {
    List("Destroy %p\n", slot.encoder);
    Expect(ENC_Destroy(slot.encoder) == 1, "Destroy returns 1");
    slot = Slot{};
}

void Query(FuzzedDataProvider& input, Slot& slot) {
    if (input.ConsumeBool()) {
        // The idle class could starve the stand-in on a busy machine, so it is left out.
        static constexpr const char16_t* kPriorities[] = {u"low", u"HIGH", u"normal", u"", u"x"};
        slot.priority = input.PickValueInArray(kPriorities);
        EncValueRecord value{0, 0, 0, slot.priority.c_str()};
        Expect(ENC_Set(slot.encoder, u"Priority", &value) == 0, "Set returns 0");
        return;
    }
    static constexpr const char16_t* kKeys[] = {u"Extension", u"Copyright License", u"NeedHQAudio",
                                                u"GetEstimatedFileSize", u"extension"};
    const std::u16string settings = PickSettings(input);
    EncValueRecord value{0, input.ConsumeIntegral<int64_t>(), 0, settings.c_str()};
    const int32_t answered = ENC_Get(slot.encoder, input.PickValueInArray(kKeys), &value);
    Expect(answered == 0 || answered == 1, "Get returns 0 or 1");
    if (answered == 1 && value.text != settings.c_str() && value.text != nullptr)
        Expect(std::char_traits<char16_t>::length(value.text) > 0, "answer texts are not empty");
    if (input.ConsumeBool()) {
        ENC_ShowConfigBit(slot.encoder, 0, 1, 2, settings.c_str());
        const char16_t* panel = ENC_RemoveConfigBit(slot.encoder, input.ConsumeBool() ? -123 : 0);
        Expect(panel != nullptr, "the panel's settings text exists");
    }
}

void Begin(FuzzedDataProvider& input, Slot& slot) {
    slot.format = PickFormat(input);
    slot.settings = PickSettings(input);
    const char16_t* target = PickTarget(input);
    EncBeginRecord begin{0, target,
                         input.ConsumeIntegralInRange(0, 15) == 0 ? nullptr : slot.settings.c_str(),
                         input.ConsumeIntegralInRange(0, 15) == 0 ? nullptr : &slot.format};
    HostFormatRecord* const given = begin.format;
    const auto& record = *reinterpret_cast<const WaveFormatRecord*>(slot.format.bytes);
    List("Begin %p '%s' '%s' tag %u channels %u rate %u bits %u align %u cbSize %u%s\n",
         slot.encoder, Narrow(target).c_str(), Narrow(begin.settings).c_str(), record.wFormatTag,
         record.nChannels, record.nSamplesPerSec, record.wBitsPerSample, record.nBlockAlign,
         record.cbSize, given == nullptr ? " (no format)" : "");
    const int32_t started = ENC_BeginConversion(slot.encoder, &begin);
    List("  -> %d\n", started);
    Expect(started == 0 || started == 1, "Begin returns 0 or 1");
    slot.memory = started == 1 && target != nullptr && std::u16string(target) == u"[memory]";
    // Only a memory conversion that started points the host at the format fed to LAME.
    Expect(slot.memory ? begin.format != given : begin.format == given,
           "the format pointer moves exactly for a started memory conversion");
    slot.formatSeen = begin.format;
    if (slot.formatSeen != nullptr) Touch(slot.formatSeen->bytes, sizeof slot.formatSeen->bytes);
}

constexpr uint32_t kMostBlockBytes = 1 << 18;

void Block(FuzzedDataProvider& input, Slot& slot) {
    const auto& record = *reinterpret_cast<const WaveFormatRecord*>(slot.format.bytes);
    const uint32_t frame = record.nBlockAlign > 0 ? record.nBlockAlign : 1;
    // At most an eighth of a second, so that a very low input rate raised to 8 kHz or more
    // costs no more per block than ordinary rates.
    const uint32_t mostFrames = std::clamp<uint32_t>(record.nSamplesPerSec / 8, 1, 4096);
    uint32_t count = 0;
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            break;
        case 1:
            count = frame * input.ConsumeIntegralInRange<uint32_t>(1, std::min(mostFrames, 64u));
            break;
        case 2:  // a frame cut between blocks
            count = input.ConsumeIntegralInRange<uint32_t>(1, frame * std::min(mostFrames, 256u));
            break;
        default:
            count = frame * input.ConsumeIntegralInRange<uint32_t>(1, mostFrames);
            break;
    }
    // A host's block align may be anything; the block itself stays small.
    count = std::min(count, kMostBlockBytes);
    std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(count);
    bytes.resize(count, static_cast<uint8_t>(count));
    const std::vector<uint8_t> host = bytes;
    EncBlockRecord block{};
    block.data = bytes.empty() || input.ConsumeIntegralInRange(0, 15) == 0 ? nullptr : bytes.data();
    block.byteCount = input.ConsumeIntegralInRange(0, 15) == 0 ? 0 : count;
    block.lastBlock = input.ConsumeIntegralInRange(0, 3) == 0 ? 1 : 0;
    uint8_t* const given = block.data;
    List("Block %p %u bytes%s%s\n", slot.encoder, block.byteCount,
         given == nullptr ? " (no data)" : "", block.lastBlock != 0 ? " last" : "");
    const int32_t result = ENC_EncodeBlock(slot.encoder, &block);
    Expect(result == 0 || result == 1, "Block returns 0 or 1");
    Expect(bytes == host, "the host's block is left as it was");
    if (block.data != given) {
        Expect((block.data == nullptr) == (block.byteCount == 0),
               "bytes are handed back with their count, or none with 0");
        if (block.data != nullptr) Touch(block.data, block.byteCount);
    }
    // The format a memory conversion pointed the host at stays valid while the encoder lives.
    if (slot.memory && slot.formatSeen != nullptr)
        Touch(slot.formatSeen->bytes, sizeof slot.formatSeen->bytes);
}

void End(FuzzedDataProvider& input, Slot& slot) {
    int32_t result = -1;
    const bool withResult = input.ConsumeIntegralInRange(0, 7) != 0;
    List("End %p\n", slot.encoder);
    Expect(ENC_EndConversion(slot.encoder, 0, withResult ? &result : nullptr) == 1,
           "End returns 1");
    // 0 tells the host that its conversion failed: a block was lost or LAME ended badly.
    Expect(!withResult || result == 0 || result == 1, "End sets its result to 0 or 1");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/fuzz_exports_XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    const std::string scratch = std::string(folder) + "/";
    for (const char* name : {"out.mp3", "-x.mp3", "[MEMORY]", "missing/out.mp3"})
        targets.push_back(Wide(scratch + name));
    targets.insert(targets.end(), {u"[memory]", u"[memory]", u"[memory]", u""});
    nullLog = open("/dev/null", O_WRONLY | O_CLOEXEC);
    listCalls = getenv("FUZZ_EXPORTS_CALLS") != nullptr;
    const std::u16string standIn = platform::ModuleFolder() + u"mp3 (Lame)/lame";
    if (!platform::IsExecutableFile(standIn)) {
        // The real LAME from PATH would make every run a real encode.
        std::fprintf(stderr, "no stand-in LAME at '%s'\n", Utf16ToUtf8(standIn).c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::array<Slot, 2> slots;
    for (int step = 0; step < 48 && input.remaining_bytes() > 0; ++step) {
        Slot& slot = slots[input.ConsumeIntegralInRange<size_t>(0, slots.size() - 1)];
        const int call = input.ConsumeIntegralInRange(0, 9);
        if (slot.encoder == nullptr || call == 0) {
            Create(input, slot);
            continue;
        }
        switch (call) {
            case 1:
                Destroy(slot);
                break;
            case 2:
                Query(input, slot);
                break;
            case 3:
            case 4:
                Begin(input, slot);
                break;
            case 8:
            case 9:
                End(input, slot);
                break;
            default:
                Block(input, slot);
                break;
        }
    }
    for (Slot& slot : slots) {
        if (slot.encoder == nullptr) continue;
        if (input.ConsumeBool()) End(input, slot);
        Destroy(slot);
    }
    return 0;
}
