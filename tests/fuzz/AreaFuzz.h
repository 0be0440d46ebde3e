#pragma once
// A drawing area over its own engine, showing one texture of w x h held in memory (the
// main window's surface), as the paint editor opens one: the pixels have a pattern of
// their position and an alpha that varies, so that a change anywhere shows.

#include "UiFuzz.h"

#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_rodape.h"

#include <QFrame>

#include <cstdint>
#include <vector>

namespace uifuzz {

struct EditedTexture {
    std::vector<uint8_t> surface;  // blue, green, red, alpha; rows top-down
    std::vector<TRect> written;
    int32_t w, h;
    EditorEngine engine;
    TEdRodape rodape;
    TCanvasScrollBox area;
    TNomesTextura names{{"tex.bmp"}};
    TIndicesTextura numbers{};

    // Which planes the area edits: both, as the editor opens, or one (an outside editor's).
    enum Planes { kBoth, kColour, kAlpha };

    EditedTexture(int32_t width, int32_t height, Planes planes) : w(width), h(height)
    {
        surface.resize(size_t(w) * size_t(h) * 4);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = Pixel(x, y);
                p[0] = uint8_t(x * 9), p[1] = uint8_t(y * 7), p[2] = uint8_t(0x80 + x + y), p[3] = uint8_t(x * 5 + y * 3);
            }
        TGerenciaBitmaps& b = engine.EdBmp;
        b.TravaSuperfice = [this](uint8_t, uint8_t** ap) { *ap = surface.data(); };
        b.AreaEscrita = [this](uint8_t, TRect r) { written.push_back(r); };
        b.NumTexturas = 1;
        b.FixaTamanho({w, h});
        b.FixaApNomes(&names);
        b.FixaApIndices(&numbers);
        b.AssinalaEventoTransferencia(false);
        Check(b.CarregaSuperficies().ok);
        engine.EdUndo.AdicionaImagens();
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.resize(160, 120);
        area.show();
        area.FixaMotor(&engine, &rodape);
        area.SetEditarAlfa(planes != kColour);
        area.SetEditarRGB(planes != kAlpha);
        area.Apresentar = true;
        area.ApresentaDesenho(true, false, false);
        written.clear();
    }

    uint8_t* Pixel(int32_t x, int32_t y) { return &surface[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    const TGerenciaBitmaps& B() const { return engine.EdBmp; }
};

}  // namespace uifuzz
