/*
 * Serves the host's calls outside a conversion: it keeps the priority that a later BeginConversion
 * passes to the encoder process, opens and reads the settings panel, and answers keyed queries.
 * Query answers and panel settings are held in separate members, so a new answer to one leaves the
 * other's text intact.
 */
#include "plugin/encoder.h"

#include "plugin/host_queries.h"

clEncoder::clEncoder(const EncCreateRecord& record)
    : logs_{record.errorLog, record.traceLog}, reservedWord_(record.reserved) {}

clEncoder::~clEncoder() = default;

int32_t clEncoder::Set(const char16_t* key, const EncValueRecord* value) {
    Trace(key, logs_, u"clEncoder::Set");
    // A null value or a key in another case leaves the earlier priority in place.
    if (key != nullptr && WideString(key).Equals(u"Priority") && value != nullptr) {
        priority_.Assign(value->text);
    }
    return 0;
}

uint64_t clEncoder::ShowConfigBit(uint64_t parentWindow, int32_t x, int32_t y,
                                  const char16_t* settings) {
    TraceEntry(logs_, u"clEncoder::ShowConfigBit");
    const uint64_t window = panel_.Show(parentWindow, x, y, settings);
    TraceExit(logs_, u"clEncoder::ShowConfigBit");
    return window;
}

const char16_t* clEncoder::RemoveConfigBit(int64_t mode) {
    // The host polls with -123 while the panel stays open: those calls leave no trace lines.
    const bool keepOpen = mode == -123;
    if (!keepOpen) TraceEntry(logs_, u"clEncoder::RemoveConfigBit");
    panel_.Write(keepOpen, panelSettings_);
    if (!keepOpen) TraceExit(logs_, u"clEncoder::RemoveConfigBit");
    return panelSettings_.Text();
}

int32_t clEncoder::Get(const char16_t* key, EncValueRecord* value) {
    Trace(key, logs_, u"clEncoder::Get");
    if (key == nullptr) return 0;
    const WideString name(key);
    // With a null value the result is still 1, so the host learns that the key is known without
    // receiving its text.
    auto answerText = [&](const char16_t* text) {
        queryText_.Assign(text);
        if (value != nullptr) value->text = queryText_.Text();
        return 1;
    };
    if (name.Equals(u"Extension")) return answerText(u".mp3");
    if (name.Equals(u"Copyright License")) return answerText(kLicenceNotice);
    if (name.Equals(u"NeedHQAudio")) return 1;
    if (name.Equals(u"GetEstimatedFileSize")) {
        // Unlike the text keys, this one also takes its inputs from the record, so null gives 0.
        if (value == nullptr) return 0;
        value->numberOut = Estimate(value->text, value->numberIn);
        return 1;
    }
    return 0;
}
