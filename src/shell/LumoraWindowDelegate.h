#pragma once

namespace lumora {

// What the main window tells the object that manages it.
class LumoraWindowDelegate {
public:
    virtual ~LumoraWindowDelegate() = default;

    // Answers whether the window may really close.
    virtual bool windowShouldClose() = 0;
    virtual void windowWillClose() = 0;
    virtual void windowDidResize() = 0;
    // The window's place on the screen changed.
    virtual void windowDidMove() {}
    virtual void windowDidMiniaturize() = 0;
    virtual void windowDidDeminiaturize() = 0;
    // The window was taken off the screen (hidden, not minimised) or put back.
    virtual void windowDidHide() = 0;
    virtual void windowDidShow() = 0;
};

} // namespace lumora
