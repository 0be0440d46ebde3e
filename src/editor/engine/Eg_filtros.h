#pragma once
// The editor's two image filters, brightness and contrast and lights. Both work in place
// on 32-bit rows (bytes blue, green, red, alpha), leave the alpha byte as it was, and
// report their progress after each row through Percentual and OnProgresso. Rows have no
// width limit: a strip of ten 2048-pixel textures is one image.

#include "editor/engine/Eg_tipos.h"
#include "platform/Numbers.h"
#include "platform/Raster.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A view onto 32-bit rows: the first pixel, the size, and the bytes from one row to the next.
struct TImagem32 {
    uint8_t* Bits = nullptr;
    int32_t Largura = 0;
    int32_t Altura = 0;
    ptrdiff_t Passo = 0;
    uint8_t* Linha(int32_t y) const { return Bits + ptrdiff_t(y) * Passo; }
};

inline TImagem32 ImagemDe(Plane32& p) { return {p.Bytes(), p.Width(), p.Height(), ptrdiff_t(p.Width()) * 4}; }

// The copy of a picture that a filter dialog's user starts from: taken before the dialog
// shows, put back before each preview and after Cancel.
class TBitmapOriginal {
public:
    void Copia(const TImagem32& bmp);
    // Puts the copy back into a picture of the same size; false (nothing written) otherwise.
    bool Restaura(const TImagem32& bmp) const;
    int32_t Largura() const { return w_; }
    int32_t Altura() const { return h_; }
    void Libera() { w_ = h_ = 0, px_.clear(), px_.shrink_to_fit(); }

private:
    int32_t w_ = 0, h_ = 0;
    std::vector<uint8_t> px_;
};

// Brightness, contrast and intensity, each -100..100, and the channels they change.
struct TParametrosBC {
    int32_t Brilho = 0;
    int32_t Contraste = 0;
    int32_t Intensidade = 0;
    bool Vermelho = true, Verde = true, Azul = true;
    bool operator==(const TParametrosBC&) const = default;
};

// One light. Light 1 of a list is the global ambient light, whose only setting is Brilho.
struct TLuz {
    TLampadaModelo Modelo = lmAmbiente;
    uint8_t Vermelho = 0, Verde = 0, Azul = 0;
    int32_t X = 0, Y = 0;        // image pixels
    int32_t Direcao = 0;         // degrees: 0 up, 90 right, 180 down, 270 left
    int32_t Altitude = 0;        // 1..200
    int32_t Abertura = 0;        // cone angle, degrees
    int32_t Brilho = 0;          // percent
    int32_t Raio = 0;            // percent: omni reach, spot highlight
    int32_t Penumbra = 0;
    int32_t Elevacao = 0;        // degrees
    TRect RectMarca, RectDisco, RectDirecao;  // preview coordinates, set by the dialog
    bool operator==(const TLuz&) const = default;
};

// A new light: a white spot light.
TLuz LuzPadrao();
// Light 1 of a new list: the new light made ambient at 100 %.
TLuz LuzGlobal();

constexpr int32_t kMaxLuzes = 21;
using TLampadas = std::array<TLuz, kMaxLuzes>;  // index 0 is light 1

class TFiltros {
public:
    uint8_t Percentual = 0;
    TEventoProgresso OnProgresso;

    // Each checked channel's byte v becomes Round(v + B/100*255 + C'/100*(v-127) + I/100*v),
    // clamped to 0..255, where C' = Round(I/100*C + C) when I is not 0, else C.
    void AplicaBrilhoContraste(const TImagem32& bmp, const TParametrosBC& p);

    // Lights the image with lights 1 to quantidade. larguraOriginal is the width of the
    // whole picture being lit, which sets the reach of omni lights.
    void AplicaLuzes(const TImagem32& bmp, const TLuz* luzes, int32_t quantidade, int32_t larguraOriginal);

private:
    void Progresso(int32_t y, int32_t altura);
};
