#include "host/conversion.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "foundation/utf8.h"
#include "host/audio_source.h"
#include "host/interrupt_watch.h"
#include "host/os.h"
#include "host/output_finish.h"
#include "host/staged_output.h"
#include "host/text.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// The plug-in's error lines of one job land in a private file, so that a failure can be told in
// the plug-in's own words and the shared error log still gets every line.
class ErrorCapture {
  public:
    explicit ErrorCapture(int sharedLog)
        : sharedLog_(sharedLog), file_(os::CreateAnonymousFile(nullptr)) {}
    ~ErrorCapture() {
        if (sharedLog_ < 0 || !file_.IsOpen()) return;
        const std::string bytes = os::ReadWholeFile(file_.Get());
        if (!bytes.empty()) os::WriteAll(sharedLog_, bytes.data(), bytes.size(), nullptr);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    uint64_t LogWord() const { return host::LogWord(file_.Get()); }
    // The error lines written so far, joined by "; " into one; empty when there are none.
    std::string Lines() const {
        if (!file_.IsOpen()) return {};
        const std::string text = Utf16LeBytesToUtf8(os::ReadWholeFile(file_.Get()));
        std::string joined;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
            if (end > at) joined += (joined.empty() ? "" : "; ") + text.substr(at, end - at);
            at = end + 1;
        }
        return joined;
    }

  private:
    int sharedLog_;
    os::FileDescriptor file_;
};

// Ends a begun conversion on every path out, before the encoder is destroyed.
class ActiveConversion {
  public:
    explicit ActiveConversion(Encoder& encoder) : encoder_(encoder) {}
    ~ActiveConversion() { End(); }
    ActiveConversion(const ActiveConversion&) = delete;
    ActiveConversion& operator=(const ActiveConversion&) = delete;

    // False when the plug-in says the conversion failed (LAME ended badly, say).
    bool End() {
        if (ended_) return true;
        ended_ = true;
        int32_t result = 0;
        encoder_.Exports().EndConversion(encoder_.Handle(), 0, &result);
        return result == 1;
    }

  private:
    Encoder& encoder_;
    bool ended_ = false;
};

// Why a begin that left no error line failed: the plug-in says nothing when LAME cannot start.
std::string SilentBeginFailure(const Plugin& plugin) {
    if (LameProgram(plugin.Path()).empty()) {
        return "the LAME encoder is missing: install the package 'lame' or put the program at '" +
               LameBeside(plugin.Path()) + "'";
    }
    return "the plug-in could not start the LAME encoder";
}

class Converter {
  public:
    Converter(const Plugin& plugin, const ConversionJob& job, const ConversionSettings& settings,
              const ProgressCallback& progress)
        : plugin_(plugin), job_(job), settings_(settings), progress_(progress) {}

    ConversionOutcome Run() {
        const Clock::time_point start = Clock::now();
        outcome_.ok = Convert() && Commit();
        // A LAME killed by the same Ctrl-C fails its block: the interruption is the reason.
        if (!outcome_.ok && Interrupted()) Stop();
        outcome_.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        return outcome_;
    }

  private:
    bool Fail(std::string text) {
        outcome_.error = std::move(text);
        return false;
    }
    bool Interrupted() const {
        return settings_.interrupts != nullptr && settings_.interrupts->Requested();
    }
    bool Stop() {
        outcome_.interrupted = true;
        return Fail("interrupted");
    }

    bool Convert();
    bool PrepareOutput();
    bool Encode(Encoder& encoder, ErrorCapture& errors);
    bool SendBlock(Encoder& encoder, ErrorCapture& errors, std::vector<uint8_t>& bytes,
                   int64_t frames, bool last);
    bool CheckResult();
    bool Finish();
    bool Commit();

    const Plugin& plugin_;
    const ConversionJob& job_;
    const ConversionSettings& settings_;
    const ProgressCallback& progress_;
    ConversionOutcome outcome_;
    std::unique_ptr<AudioSource> source_;
    StagedOutput staged_;
    int64_t framesSent_ = 0;
    uint32_t fedRate_ = 0;  // the rate LAME is fed, memory output only
};

bool Converter::Convert() {
    std::string reason;
    source_ = AudioSource::Open(job_.input, &reason);
    if (!source_) return Fail(reason);
    outcome_.promisedFrames = source_->PromisedFrames();
    outcome_.sourceFormat = source_->Format().Describe();
    outcome_.passThrough = source_->IsPassThrough();
    outcome_.sampleRate = source_->Format().SampleRate();
    if (!PrepareOutput()) return false;

    ErrorCapture errors(settings_.errorsLog);
    Encoder encoder(plugin_, errors.LogWord(), LogWord(settings_.traceLog));
    if (!encoder.IsValid()) return Fail("the plug-in could not create an encoder");
    encoder.SetPriority(settings_.priority.empty() ? "normal" : settings_.priority);
    return Encode(encoder, errors) && CheckResult() && Finish();
}

bool Converter::PrepareOutput() {
    std::string reason;
    if (os::SameExistingFile(job_.input, job_.output))
        return Fail("the output '" + job_.output + "' is the input itself");
    if (!staged_.Open(job_.output, &reason)) return Fail(reason);
    // The plug-in gets the name as UTF-16: bytes that are not UTF-8 would name another file.
    const std::string& name = staged_.TemporaryPath();
    if (!settings_.memoryOutput && !IsUtf8(name)) {
        return Fail("the output name '" + job_.output +
                    "' is not UTF-8 text; --memory can write it");
    }
    return true;
}

bool Converter::Encode(Encoder& encoder, ErrorCapture& errors) {
    HostFormat format = source_->Format();
    const std::u16string target =
        Utf8ToUtf16(settings_.memoryOutput ? "[memory]" : staged_.TemporaryPath());
    const std::u16string settingsText = Utf8ToUtf16(settings_.settings);
    EncBeginRecord begin{};
    begin.outputPath = target.c_str();
    begin.settings = settingsText.c_str();
    begin.format = reinterpret_cast<HostFormatRecord*>(format.record.data());
    if (encoder.Exports().BeginConversion(encoder.Handle(), &begin) != 1) {
        const std::string line = errors.Lines();
        return Fail(line.empty() ? SilentBeginFailure(plugin_) : "the plug-in refused: " + line);
    }
    ActiveConversion conversion(encoder);
    // In memory output the plug-in points the record at the format it feeds LAME.
    if (settings_.memoryOutput && begin.format != nullptr) {
        HostFormat fed;
        std::copy_n(begin.format->bytes, kRecordBytes, fed.record.begin());
        outcome_.fedFormat = fed.Describe();
        fedRate_ = fed.SampleRate();
    }

    std::vector<uint8_t> current, next;
    std::string reason;
    int64_t got = source_->Read(current, settings_.blockFrames, &reason);
    // Reading one block ahead lets the block that ends the file carry the last-block mark.
    while (got >= 0) {
        // Leaving ends the conversion: LAME gets the end of its input and finishes at once.
        if (Interrupted()) return Stop();
        const int64_t following = got > 0 ? source_->Read(next, settings_.blockFrames, &reason) : 0;
        if (following < 0) break;
        if (!SendBlock(encoder, errors, current, got, following == 0)) return false;
        if (following == 0) {
            if (conversion.End()) return true;
            const std::string lines = errors.Lines();
            return Fail(lines.empty() ? "the plug-in says the conversion failed"
                                      : "the plug-in failed: " + lines);
        }
        current.swap(next);
        got = following;
    }
    return Fail("cannot read the input: " + reason);
}

bool Converter::SendBlock(Encoder& encoder, ErrorCapture& errors, std::vector<uint8_t>& bytes,
                          int64_t frames, bool last) {
    EncBlockRecord block{};
    block.data = bytes.empty() ? nullptr : bytes.data();
    block.byteCount = static_cast<uint32_t>(bytes.size());
    block.lastBlock = last ? 1 : 0;
    const bool accepted = encoder.Exports().EncodeBlock(encoder.Handle(), &block) == 1;
    if (settings_.memoryOutput) {
        std::string reason;
        // The encoded bytes are the plug-in's until the next call: write them out now.
        if (block.data != nullptr && block.byteCount > 0 &&
            !os::WriteAll(staged_.Descriptor(), block.data, block.byteCount, &reason)) {
            return Fail("cannot write '" + job_.output + "': " + reason);
        }
        outcome_.outputBytes += block.data != nullptr ? block.byteCount : 0;
    }
    if (!accepted) {
        const std::string line = errors.Lines();
        return Fail(line.empty() ? "the plug-in failed on a block of audio"
                                 : "the plug-in failed: " + line);
    }
    framesSent_ += frames;
    outcome_.frames = framesSent_;
    if (progress_) progress_(framesSent_, source_->Frames(), source_->Format().SampleRate());
    return true;
}

bool Converter::CheckResult() {
    if (!settings_.memoryOutput) outcome_.outputBytes = os::FileSize(staged_.TemporaryPath());
    // The plug-in cannot see whether LAME finished its work; an empty result means it did not.
    if (outcome_.outputBytes <= 0) return Fail("LAME produced no output for '" + job_.output + "'");
    return true;
}

bool Converter::Finish() {
    // Every byte of memory output is written; the temporary file is now rewritten by name.
    FinishRequest request;
    request.input = job_.input;
    request.output = staged_.TemporaryPath();
    request.shownName = job_.output;
    request.addInfoFrame = settings_.memoryOutput;
    request.copyTags = settings_.copyTags;
    request.encoded = {framesSent_, source_->Format().SampleRate(), fedRate_};
    std::string reason;
    if (!FinishOutput(request, &reason)) return Fail(reason);
    outcome_.outputBytes = os::FileSize(staged_.TemporaryPath());
    return true;
}

bool Converter::Commit() {
    // A job still running when the signal came may have had its LAME killed by the same Ctrl-C,
    // and a cut-off MP3 would look complete.
    if (Interrupted()) return Stop();
    std::string reason;
    return staged_.Commit(&reason) || Fail(reason);
}

}  // namespace

ConversionOutcome ConvertFile(const Plugin& plugin, const ConversionJob& job,
                              const ConversionSettings& settings,
                              const ProgressCallback& progress) {
    return Converter(plugin, job, settings, progress).Run();
}

}  // namespace host
