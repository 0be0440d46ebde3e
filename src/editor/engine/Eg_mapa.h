#pragma once
// The change map: which areas of the editor's side-by-side image changed since it was last
// cleared. Each mapped area is enlarged by the margin and split over the images that lie
// side by side, into one list of rectangles per image in that image's own coordinates
// (right and bottom exclusive), which the write-back copies. The region is the union of
// everything mapped since the last Limpa, in whole-image coordinates; the drawing area
// composes under it, so the composite and the write-back always cover the same pixels.

#include "platform/Numbers.h"

#include <QRegion>

#include <cstdint>
#include <vector>

enum TTransferencia : uint8_t { ttQuadricula, ttRetangulo };

struct TRetangulos {
    int32_t Quantidade = 0;
    std::vector<TRect> Retangulos;
};

class TEdMapa {
public:
    void SetNumImagens(int32_t n);
    void SetLarguraImagem(int32_t w);
    void SetAlturaImagem(int32_t h);
    void SetQuadriculaX(int32_t v) { QuadriculaX = v; }
    void SetQuadriculaY(int32_t v) { QuadriculaY = v; }
    void SetInflar(int32_t margin) { Inflar = margin; }
    // Only the rectangle mode exists; the grid mode is accepted and ignored.
    void SetTransfere(TTransferencia t);

    void Mapeia(TRect r);
    void Mapeia(TPoint a, TPoint b);
    void Mapeia(TPoint p);
    // The region's rectangles as they are, without the margin (pixels known to have
    // changed, such as those an undo step put back).
    void MapeiaRegiao(const QRegion& r);
    void Limpa();
    // Appends a piece to an image's list as given, without margin, split or region (the
    // way generated rectangles join a list).
    void AcrescentaRetangulo(int32_t imagem, TRect r);
    // Nothing to do in the rectangle mode; kept for the redisplay that calls it.
    void GeraRetangulos() {}

    int32_t QuantosRetangulos(int32_t imagem) const;
    TRect Retangulo(int32_t imagem, int32_t indice) const;
    const QRegion& Regiao() const { return Regiao_; }
    bool TemRegiao() const { return !Regiao_.isEmpty(); }

    int32_t NumImagens = 0;
    int32_t LarguraImagem = 0;
    int32_t AlturaImagem = 0;
    int32_t QuadriculaX = 0;
    int32_t QuadriculaY = 0;
    int32_t Inflar = 1;
    TTransferencia Transfere = ttRetangulo;

private:
    void RecriaListas();
    void CriaRetangulosImagens(TRect r);

    QRegion Regiao_;
    std::vector<TRetangulos> listas_;
};
