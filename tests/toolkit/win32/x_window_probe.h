#pragma once
// A toolkit window that writes down which of its operations the dispatcher called, and whose
// handlers leave the handled flag as a test asks: the dispatcher under test is the real one.
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/win32/x_window.h"

class ProbeWindow : public XWindow {
  public:
    std::vector<std::string> calls;
    // Operations whose handler clears the handled flag, asking for the default processing.
    std::set<std::string> clearing;
    // Messages that OnRawMessage claims, with rawResult as their result.
    std::set<UINT> claimed;
    LRESULT rawResult = 0;
    // Every message OnRawMessage saw, in order.
    std::vector<UINT> messages;
    LRESULT notifyResult = 0;
    LRESULT brush = 0;
    uint64_t timerValue = 0;
    bool destroyInTimer = false;
    // Runs once inside the named handler ("OnRawMessage" for a claim), after it has claimed or
    // cleared: the nested messages a handler sends or pumps.
    std::string nestIn;
    std::function<void()> nested;

    // These write down their arguments and then do as the base does: ask for the default.
    void OnActivate(HWND other, bool minimised, uint32_t state) override {
        NoteDefault("OnActivate " + Name(other) + " " + std::to_string(minimised) + " " +
                    std::to_string(state));
    }
    void OnDeactivate(HWND other, bool minimised) override {
        NoteDefault("OnDeactivate " + Name(other) + " " + std::to_string(minimised));
    }
    void OnShow(uint32_t status) override { NoteDefault("OnShow " + std::to_string(status)); }
    void OnHide(uint32_t status) override { NoteDefault("OnHide " + std::to_string(status)); }
    void OnContextMenu(HWND clicked, int32_t x, int32_t y) override {
        NoteDefault("OnContextMenu " + Name(clicked) + " " + Point(x, y));
    }
    void OnMouseDown(int32_t x, int32_t y, UINT message, WPARAM keys) override {
        NoteDefault("OnMouseDown " + Point(x, y) + " " + Numbers(message, keys));
    }
    void OnMouseDoubleClick(int32_t x, int32_t y, UINT message, WPARAM keys) override {
        NoteDefault("OnMouseDoubleClick " + Point(x, y) + " " + Numbers(message, keys));
    }
    void OnMouseUp(int32_t x, int32_t y, UINT message, WPARAM keys) override {
        NoteDefault("OnMouseUp " + Point(x, y) + " " + Numbers(message, keys));
    }
    void OnMouseMove(int32_t x, int32_t y, WPARAM keys) override {
        NoteDefault("OnMouseMove " + Point(x, y) + " " + std::to_string(keys));
    }
    void OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t keys) override {
        NoteDefault("OnMouseWheel " + Point(x, y) + " " + std::to_string(delta) + " " +
                    std::to_string(keys));
    }
    // Leaves the message handled, as the base does; the dispatcher still asks for the default.
    void OnSysCommand(uint32_t command) override {
        Note("OnSysCommand " + std::to_string(command));
    }

    void OnClose() override { Note("OnClose"); }
    void OnCommand(uint32_t id, HWND, uint32_t code) override {
        Note("OnCommand " + std::to_string(id) + " " + std::to_string(code));
    }
    void OnCreate() override { Note("OnCreate"); }
    void OnEraseBackground(HDC) override { Note("OnEraseBackground"); }
    LRESULT OnNotify(NMHDR*) override {
        Note("OnNotify");
        return notifyResult;
    }
    void OnPaint() override { Note("OnPaint"); }
    void OnTimer(uint32_t id, uint64_t userValue) override {
        Note("OnTimer " + std::to_string(id));
        timerValue = userValue;
        if (destroyInTimer) Destroy();
    }
    LRESULT OnCtlColorStatic() override {
        Note("OnCtlColorStatic");
        return brush;
    }
    LRESULT OnCtlColorDialog() override {
        Note("OnCtlColorDialog");
        return brush;
    }
    LRESULT OnRawMessage(HWND, UINT message, WPARAM, LPARAM, int32_t* handled) override {
        messages.push_back(message);
        if (claimed.count(message) == 0) return 0;
        *handled = 1;
        RunNested("OnRawMessage");
        return rawResult;
    }
    void OnOK() override { Note("OnOK"); }
    void OnCancel() override { Note("OnCancel"); }
    void OnAbort() override { Note("OnAbort"); }
    void OnCloseCommand() override { Note("OnCloseCommand"); }
    void OnHelp() override { Note("OnHelp"); }
    void OnIgnore() override { Note("OnIgnore"); }
    void OnNo() override { Note("OnNo"); }
    void OnRetry() override { Note("OnRetry"); }
    void OnYes() override { Note("OnYes"); }

  private:
    void Note(const std::string& call) {
        calls.push_back(call);
        const std::string name = call.substr(0, call.find(' '));
        if (clearing.count(name) != 0) ClearHandled();
        RunNested(name);
    }
    void NoteDefault(const std::string& call) {
        Note(call);
        ClearHandled();
    }
    std::string Name(HWND window) const {
        if (window == nullptr) return "null";
        return window == Window() ? "self" : "other";
    }
    static std::string Point(int32_t x, int32_t y) {
        return std::to_string(x) + " " + std::to_string(y);
    }
    static std::string Numbers(UINT message, WPARAM keys) {
        return std::to_string(message) + " " + std::to_string(keys);
    }
    void RunNested(const std::string& name) {
        if (name != nestIn || !nested) return;
        const std::function<void()> once = std::move(nested);
        nested = nullptr;
        once();
    }
};

// A plain top-level window at a known place, off the corner where the tests put nothing else.
inline void CreateProbe(ProbeWindow& probe, uint32_t style = WS_POPUP, HWND parent = nullptr,
                        RECT rect = {100, 120, 300, 260}) {
    probe.Create(L"probe", rect, style, 0, parent);
    probe.calls.clear();
}
