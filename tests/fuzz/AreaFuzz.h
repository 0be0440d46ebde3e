#pragma once
// A drawing area over its own engine, showing one texture of w x h held in memory (the
// main window's surface), as the paint editor opens one: the widget tests' area (whose
// pixels have a pattern of their position, so that a change anywhere shows), with a
// varying alpha and the planes the area edits chosen.

#include "UiFuzz.h"

#include "editor/ui/AreaFixture.h"

#include <cstdint>

namespace uifuzz {

struct EditedTexture : Area {
    // Which planes the area edits: both, as the editor opens, or one (an outside editor's).
    enum Planes { kBoth, kColour, kAlpha };

    static void Pattern(int32_t x, int32_t y, uint8_t* p)
    {
        p[0] = uint8_t(x * 9), p[1] = uint8_t(y * 7), p[2] = uint8_t(0x80 + x + y), p[3] = uint8_t(x * 5 + y * 3);
    }

    EditedTexture(int32_t width, int32_t height, Planes planes)
        : Area(width, height, {160, 120}, Pattern), w(width), h(height)
    {
        HOLDS(engine.EdBmp.BmpDesenho.Width() == w && engine.EdBmp.BmpDesenho.Height() == h);
        area.SetEditarAlfa(planes != kColour);
        area.SetEditarRGB(planes != kAlpha);
        written.clear();
    }

    int32_t w, h;
    uint8_t* Pixel(int32_t x, int32_t y) { return &surface[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    const TGerenciaBitmaps& B() const { return engine.EdBmp; }
};

}  // namespace uifuzz
