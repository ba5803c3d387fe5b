#pragma once
// An in-memory dialog template for CreateDialogIndirectParamW, so that window tests can bind real
// dialogs without a resource script.
#include <windows.h>

#include <vector>

class DialogTemplate {
  public:
    // Predefined control classes of an item, as the template stores them.
    static constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;

    DialogTemplate(DWORD style, short width, short height, const wchar_t* title = L"") {
        PutDword(style);
        PutDword(0);  // extended style
        countAt_ = words_.size();
        words_.push_back(0);
        for (short value : {short{0}, short{0}, width, height}) words_.push_back(static_cast<WORD>(value));
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the standard dialog class
        PutText(title);
    }

    void AddItem(DWORD style, short x, short y, short width, short height, WORD id, WORD classAtom,
                 const wchar_t* text = L"") {
        if (words_.size() % 2 != 0) words_.push_back(0);  // items start on a DWORD
        PutDword(style | WS_CHILD | WS_VISIBLE);
        PutDword(0);
        for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
        words_.push_back(id);
        words_.push_back(0xFFFF);
        words_.push_back(classAtom);
        PutText(text);
        words_.push_back(0);  // no creation data
        ++words_[countAt_];
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    void PutDword(DWORD value) {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void PutText(const wchar_t* text) {
        for (; *text != 0; ++text) words_.push_back(static_cast<WORD>(*text));
        words_.push_back(0);
    }

    std::vector<WORD> words_;
    size_t countAt_ = 0;
};
