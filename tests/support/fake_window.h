/*
 * Models a window as plain public fields: setters store what they are given, getters hand it back,
 * and counters show how often some calls came. The test queues events with Push; WaitEvent takes
 * them from the front, while PeekEvents copies the queue and leaves it as it is. No call blocks,
 * so a loop that waits for an event gets one only if the test has queued it.
 */
#pragma once
// A window for tests: events are queued by the test, and everything the player does to the window is
// recorded.
#include <array>
#include <deque>
#include <memory>
#include <string>

#include "platform/window.h"

namespace kavo::platform {

class TFakeWindow : public IWindow {
public:
    TFakeWindow(int32_t width, int32_t height) : width(width), height(height) {}

    int32_t ClientWidth() const override { return width; }
    int32_t ClientHeight() const override { return height; }
    bool IsForeign() const override { return foreign; }
    bool HasFocus() const override { return focused; }
    void SetTitle(const std::string& utf8) override { title = utf8; }
    void SetCursorVisible(bool visible) override { cursorVisible = visible; }
    void Hide() override { hidden = true; }
    void SetPlacement(bool isBordered, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) override {
        bordered = isBordered;
        // The origin moves only if both coordinates are given; kKeepPosition in either one keeps
        // both. Border and size are applied in any case.
        if (x != kKeepPosition && y != kKeepPosition) origin = {x, y};
        width = clientWidth;
        height = clientHeight;
        ++placements;
    }

    void SetPanelArea(int32_t left, int32_t top, int32_t width, int32_t height) override {
        // The parameters hide the members width and height here, so the client size stays
        // unchanged.
        panelArea = {left, top, width, height};
    }

    bool WaitEvent(uint32_t timeoutMs, TWindowEvent& event) override {
        // The timeout is noted but not waited out: an empty queue returns false at once and leaves
        // event untouched.
        lastWait = timeoutMs;
        ++waitCount;
        if (events.empty()) return false;
        event = events.front();
        events.pop_front();
        return true;
    }

    void PeekEvents(std::vector<TWindowEvent>& out) override {
        ++peekCount;
        // Replaces whatever out held; the same events are still delivered by later WaitEvent
        // calls.
        out.assign(events.begin(), events.end());
    }

    TWindowPoint GetCursorPos() const override { return cursor; }
    void SetCursorPos(TWindowPoint screen) override { cursor = screen; }
    TWindowPoint ClientToScreen(TWindowPoint client) const override {
        // The origin is the screen position of the client area: with origin 100, 50 the client
        // point 5, 7 becomes 105, 57.
        return {client.x + origin.x, client.y + origin.y};
    }
    TRefreshPace RefreshPace() const override { return pace; }
    SDL_Window* NativeWindow() const override { return nullptr; }
    void SetTextInput(bool on, int32_t x, int32_t y, int32_t w, int32_t h) override {
        textInput = on;
        textInputRect = {x, y, w, h};
    }
    void SetPanelCursor(std::shared_ptr<const TCursorImage> image) override {
        panelCursor = std::move(image);
        // Counts calls, not differences, so setting the same image twice adds two.
        ++panelCursorChanges;
    }
    std::string ClipboardText() const override { return clipboard; }
    void SetClipboardText(const std::string& utf8) override { clipboard = utf8; }

    void Push(const TWindowEvent& event) { events.push_back(event); }

    int32_t width;
    int32_t height;
    bool foreign = false;
    bool focused = true;
    bool hidden = false;
    bool bordered = false;
    int placements = 0;
    std::array<int32_t, 4> panelArea{};  // left, top, width, height
    bool cursorVisible = true;
    std::string title;
    TWindowPoint origin;
    TWindowPoint cursor;
    std::deque<TWindowEvent> events;
    TRefreshPace pace;
    uint32_t lastWait = 0;
    int waitCount = 0;
    int peekCount = 0;
    bool textInput = false;
    std::array<int32_t, 4> textInputRect{};
    std::string clipboard;
    std::shared_ptr<const TCursorImage> panelCursor;
    int panelCursorChanges = 0;
};

}  // namespace kavo::platform
