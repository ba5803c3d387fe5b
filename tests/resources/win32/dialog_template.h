#pragma once
// Reads a DIALOGEX template as the dialog manager stores it, so that tests can check what the
// resource says (styles, texts, classes, dialog units) apart from what a window makes of it.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

struct ControlTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::wstring className;  // predefined classes by their names: "Button", "Edit", "Static", ...
    std::wstring text;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption;
    WORD pointSize = 0;
    WORD weight = 0;
    bool italic = false;
    std::wstring typeface;
    std::vector<ControlTemplate> controls;
    std::vector<uint8_t> bytes;  // the template as stored
    size_t pointSizeOffset = 0;  // where in bytes the font's point size stands

    // The same template with another font size: the dialog manager then lays the dialog out as
    // it would at a DPI that many times 96 / the stored size.
    std::vector<uint8_t> WithPointSize(WORD size) const {
        std::vector<uint8_t> copy = bytes;
        std::memcpy(copy.data() + pointSizeOffset, &size, sizeof size);
        return copy;
    }
};

class TemplateReader {
  public:
    TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    DialogTemplate Read() {
        DialogTemplate dialog;
        dialog.bytes.assign(data_, data_ + size_);
        if (Word() != 1 || Word() != 0xFFFF) throw std::runtime_error("not a DIALOGEX template");
        Dword();  // help identifier
        dialog.exStyle = Dword();
        dialog.style = Dword();
        const int count = Word();
        ReadRect(dialog.x, dialog.y, dialog.cx, dialog.cy);
        NameOrOrdinal();  // menu
        NameOrOrdinal();  // class
        dialog.caption = String();
        if (dialog.style & (DS_SETFONT | DS_SHELLFONT)) {
            dialog.pointSizeOffset = at_;
            dialog.pointSize = Word();
            dialog.weight = Word();
            dialog.italic = Byte() != 0;
            Byte();  // character set
            dialog.typeface = String();
        }
        for (int i = 0; i < count; ++i) dialog.controls.push_back(ReadControl());
        return dialog;
    }

  private:
    ControlTemplate ReadControl() {
        Align(4);
        ControlTemplate control;
        Dword();  // help identifier
        control.exStyle = Dword();
        control.style = Dword();
        ReadRect(control.x, control.y, control.cx, control.cy);
        control.id = static_cast<int>(static_cast<int32_t>(Dword()));
        control.className = NameOrOrdinal();
        control.text = NameOrOrdinal();
        at_ += Word();  // creation data
        return control;
    }

    std::wstring NameOrOrdinal() {
        Need(2);
        WORD first;
        std::memcpy(&first, data_ + at_, 2);
        if (first == 0) {
            at_ += 2;
            return {};
        }
        if (first != 0xFFFF) return String();
        at_ += 2;
        const WORD ordinal = Word();
        switch (ordinal) {
            case 0x0080: return L"Button";
            case 0x0081: return L"Edit";
            case 0x0082: return L"Static";
            case 0x0083: return L"ListBox";
            case 0x0084: return L"ScrollBar";
            case 0x0085: return L"ComboBox";
            default: return L"#" + std::to_wstring(ordinal);
        }
    }

    std::wstring String() {
        std::wstring text;
        for (WORD c = Word(); c != 0; c = Word()) text.push_back(static_cast<wchar_t>(c));
        return text;
    }

    void ReadRect(short& x, short& y, short& cx, short& cy) {
        x = static_cast<short>(Word());
        y = static_cast<short>(Word());
        cx = static_cast<short>(Word());
        cy = static_cast<short>(Word());
    }

    void Align(size_t to) { at_ = (at_ + to - 1) / to * to; }
    void Need(size_t bytes) const {
        if (at_ + bytes > size_) throw std::runtime_error("dialog template ends early");
    }
    uint8_t Byte() { return Next<uint8_t>(); }
    template <class Value>
    Value Next() {
        Need(sizeof(Value));
        Value value;
        std::memcpy(&value, data_ + at_, sizeof(Value));
        at_ += sizeof(Value);
        return value;
    }
    WORD Word() { return Next<WORD>(); }
    DWORD Dword() { return Next<DWORD>(); }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The bytes of one resource of the module, valid while the module stays loaded.
inline std::pair<const uint8_t*, size_t> ResourceBytes(HMODULE module, int id, LPCWSTR type) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return {nullptr, 0};
    HGLOBAL loaded = LoadResource(module, found);
    return {static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(module, found)};
}

inline DialogTemplate LoadDialogTemplate(HMODULE module, int id) {
    const auto [data, size] = ResourceBytes(module, id, MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (data == nullptr) throw std::runtime_error("no dialog resource " + std::to_string(id));
    return TemplateReader(data, size).Read();
}
