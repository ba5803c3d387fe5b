#include "toolkit/ellipsize.h"

bool Ellipsize(std::u16string& text, int32_t maxWidth, const MeasureText& measure) {
    // Shortening reports a text that got shorter; an empty one cannot, even where nothing fits.
    if (text.empty()) return false;
    bool shortened = false;
    if (text.size() > kEllipsizeMaxUnits) {
        text.resize(kEllipsizeMaxUnits);
        shortened = true;
    }
    if (measure(text) < maxWidth) return shortened;
    std::u16string candidate = text;
    while (candidate.size() > 1) {
        candidate.pop_back();
        candidate += u"...";
        if (measure(candidate) < maxWidth) {
            text = candidate;
            return true;
        }
        candidate.resize(candidate.size() - 3);
    }
    text.clear();
    return true;
}
