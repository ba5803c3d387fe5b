// One conversion: begin, blocks, end.
#include <algorithm>
#include <cstring>

#include "lame/command_line.h"
#include "lame/lame_program.h"
#include "platform/paths.h"
#include "plugin/encoder.h"
#include "trace/file_record.h"

namespace {

constexpr char16_t kBegin[] = u"clEncoder::BeginConversion";
constexpr char16_t kEncodeBlock[] = u"clEncoder::EncodeBlock";
constexpr char16_t kEnd[] = u"clEncoder::EndConversion";
constexpr char16_t kMemoryTarget[] = u"[memory]";
constexpr uint32_t kLowestRate = 8000;
constexpr uint32_t kHighestRate = 192000;

}  // namespace

int32_t clEncoder::BeginConversion(EncBeginRecord* begin) {
    TraceEntry(logs_, kBegin);
    // A conversion the host never ended is over once it begins the next one; whatever this
    // Begin's fate, no earlier encoder or chain is left for the next blocks to reach.
    StopConversion();
    bool started = false;
    // A format whose cbSize reaches beyond the host's fixed record cannot be read safely.
    if (begin == nullptr || begin->outputPath == nullptr || begin->format == nullptr ||
        !inputFormat_.SetFromBytes(begin->format->bytes, sizeof begin->format->bytes)) {
        ReportError(u"Error unable to encode.", logs_, kBegin);
    } else {
        try {
            started = StartConversion(*begin);
        } catch (...) {
            StopConversion();
            throw;
        }
        if (!started) StopConversion();
    }
    running_ = started;
    TraceExit(logs_, kBegin);
    return started ? 1 : 0;
}

void clEncoder::StopConversion() {
    running_ = false;
    // Nobody asks for this conversion's result any more; how its LAME ended is still told.
    process_.Finish(kBegin);
    blockLost_ = false;
    converter_.Reset();
}

bool clEncoder::StartConversion(EncBeginRecord& begin) {
    const char16_t* settings = begin.settings != nullptr ? begin.settings : u"";
    Trace(u"Converting to '", logs_, nullptr, false);
    Trace(begin.outputPath, logs_, nullptr, false);
    Trace(u"' encoder settings '", logs_, nullptr, false);
    Trace(settings, logs_, nullptr, false);
    Trace(u"'", logs_, nullptr, true);
    memoryOutput_ = WideString(begin.outputPath).Equals(kMemoryTarget);
    const ParsedSettings parsed = Parse(settings);
    outputFormat_ = inputFormat_;
    ChooseOutputFormat(parsed);

    WideString outputName;
    if (!OutputName(begin.outputPath, outputName)) return false;
    const WideString optionText = BuildCommandLine(settings, outputName.Text(), outputFormat_);
    Trace(u"Lame encoder settings: ", logs_, nullptr, false);
    Trace(optionText.Text(), logs_);
    blockLost_ = false;
    if (!converter_.Configure(inputFormat_, outputFormat_, quality_)) {
        ReportError(ConversionError(u"Lame Encoder: Error Converting from '").Text(), logs_);
        return false;
    }
    if (!process_.RunEncoder(LameProgramPath(), std::u16string(optionText.View()),
                             std::u16string(outputName.View()), memoryOutput_, priority_)) {
        return false;
    }
    if (memoryOutput_) {
        // Without its reader the encoder would stall on a full output pipe.
        if (!process_.StartReader()) return false;
        HandBackFormat(begin);
    }
    return true;
}

WideString clEncoder::ConversionError(const char16_t* opening) const {
    WideString message(opening);
    message.Append(inputFormat_.Describe());
    message.Append(u"' to '");
    message.Append(outputFormat_.Describe());
    message.Append(u"'");
    return message;
}

void clEncoder::ChooseOutputFormat(const ParsedSettings& parsed) {
    // Integer PCM of the input's width, rate and channels, in the input's record form.
    if (outputFormat_.IsExtensible()) {
        WaveFormatExtensibleRecord extensible = *outputFormat_.Extensible();
        extensible.Format.cbSize = kWaveExtensibleExtraBytes;
        extensible.SubFormat = StandardSubFormat(kWaveTagPcm);
        outputFormat_.Set(extensible);
    } else {
        WaveFormatRecord plain = outputFormat_.Record();
        plain.wFormatTag = kWaveTagPcm;
        plain.cbSize = 0;
        outputFormat_.Set(plain);
    }
    // A compressed input's own width counts coded bits, not samples: LAME gets what the codec
    // decodes to, as narrowing that to 8 bits would bury quiet passages in quantisation noise.
    const uint16_t width = clAudioConverter::SampleWidth(inputFormat_);
    if (width != outputFormat_.Record().wBitsPerSample) outputFormat_.SetBits(width);
    WideString value;
    uint32_t rate = outputFormat_.Record().nSamplesPerSec;
    if (Lookup(parsed, u"freq", value) && ReadInteger(value) != 0)
        rate = static_cast<uint32_t>(ReadInteger(value));
    if (static_cast<int32_t>(rate) < static_cast<int32_t>(kLowestRate)) rate = kLowestRate;
    if (rate > kHighestRate) rate = kHighestRate;
    if (rate != outputFormat_.Record().nSamplesPerSec) outputFormat_.SetRate(rate);
    quality_ = true;
    if (outputFormat_.Record().nChannels > 2) outputFormat_.SetChannels(2);
    if (outputFormat_.Record().wBitsPerSample == 64) outputFormat_.SetBits(32);
    if (Lookup(parsed, u"channels", value) && !value.IsEmpty()) {
        static constexpr const char16_t* kTwoChannelModes[] = {
            u"stereo", u"joint stereo", u"forced joint stereo", u"dual channels", u"forced stereo"};
        for (const char16_t* mode : kTwoChannelModes) {
            if (value.EqualsIgnoreCase(mode)) outputFormat_.SetChannels(2);
        }
        if (value.EqualsIgnoreCase(u"mono")) outputFormat_.SetChannels(1);
    }
}

bool clEncoder::OutputName(const char16_t* path, WideString& name) {
    if (memoryOutput_) {
        name = u"-";
        return true;
    }
    FileRecord file;
    file.path = path;
    FileOpen(file, platform::FileAccess::Write, platform::FileDisposition::CreateAlways);
    if (!platform::IsValidHandle(file.handle)) {
        WideString message(u"Error unable to open File '");
        message.Append(path);
        message.Append(u"' for writing.");
        ReportError(message.Text(), logs_, kBegin);
        return false;
    }
    FileClose(file);
    name = WideString(std::u16string_view(platform::ShortPath(file.path.View())));
    // LAME would read a name that begins with a dash as one of its options.
    if (name.CharAt(1) == u'-') name.Insert(platform::CurrentFolderPrefix(), 1);
    return true;
}

void clEncoder::HandBackFormat(EncBeginRecord& begin) {
    std::memcpy(hostFormat_.bytes, begin.format->bytes, sizeof hostFormat_.bytes);
    // The whole record, extensible part included: its sub-format and valid bits would otherwise
    // still name the input's (float, A-law) for the PCM that LAME is fed.
    const size_t recordBytes = std::min(outputFormat_.RecordBytes(), sizeof hostFormat_.bytes);
    std::memcpy(hostFormat_.bytes, &outputFormat_.Record(), recordBytes);
    begin.format = &hostFormat_;
}

int32_t clEncoder::EncodeBlock(EncBlockRecord* block) {
    // Only a running conversion has a chain and an encoder made for the host's format; the
    // last block ends the stream of blocks.
    if (block == nullptr || !running_) return 0;
    handBack_.SetUsed(0);
    const bool last = block->lastBlock != 0;
    if (last) running_ = false;
    bool result = true;
    if ((block->data != nullptr && block->byteCount != 0) || last)
        result = ConvertAndWrite(block, last);
    if (!memoryOutput_) return result ? 1 : 0;
    if (last) {
        // The last block is where memory output learns how LAME ended.
        if (!process_.Drain(handBack_, kEncodeBlock)) result = false;
    } else {
        process_.Collect(handBack_);
    }
    const bool handsBack = handBack_.Used() > 0;
    block->data = handsBack ? handBack_.Data() : nullptr;
    block->byteCount = handsBack ? static_cast<uint32_t>(handBack_.Used()) : 0;
    std::memcpy(&block->formatTag, &outputFormat_.Record(), 16);
    block->cbSize = outputFormat_.Record().cbSize;
    return result ? 1 : 0;
}

bool clEncoder::ConvertAndWrite(EncBlockRecord* block, bool last) {
    const uint32_t count = block->data != nullptr ? block->byteCount : 0;
    clAudioBuffer samples;
    if (!samples.Assign(static_cast<const void*>(block->data), count, inputFormat_) ||
        !converter_.Process(samples, outputFormat_, last)) {
        // The block's audio is missing from the stream, so the conversion cannot succeed.
        blockLost_ = true;
        ReportError(ConversionError(u"Lame Encoder: Error Converting a block from '").Text(), logs_,
                    kEncodeBlock);
        return false;
    }
    clAudioBuffer& converted = converter_.Output();
    if (process_.WriteInput(converted.Data(), converted.Valid())) return true;
    ReportError(u"Error writing audio data to StdIn Pipe", logs_, kEncodeBlock);
    return false;
}

int32_t clEncoder::EndConversion(int32_t* result) {
    TraceEntry(logs_, kEnd);
    running_ = false;
    // The call itself works; whether the conversion did is the host's third argument.
    const bool converted = process_.Finish(kEnd) && !blockLost_;
    blockLost_ = false;
    if (result != nullptr) *result = converted ? 1 : 0;
    TraceExit(logs_, kEnd);
    return 1;
}
