/*
 * Keeps a record of which parts of the side-by-side images changed since the last Limpa. Every
 * mapped rectangle is added to one union region in whole-image coordinates. It is also clipped
 * against each image's column and stored in that image's list in local coordinates. Changing the
 * image count or size discards all lists and the region, so setters must precede mapping.
 */
#include "editor/engine/Eg_mapa.h"

#include <algorithm>

void TEdMapa::SetNumImagens(int32_t n)
{
    if (n != NumImagens) {
        NumImagens = std::max(n, 0);
        RecriaListas();
    }
}

void TEdMapa::SetLarguraImagem(int32_t w)
{
    if (w != LarguraImagem) {
        LarguraImagem = w;
        RecriaListas();
    }
}

void TEdMapa::SetAlturaImagem(int32_t h)
{
    if (h != AlturaImagem) {
        AlturaImagem = h;
        RecriaListas();
    }
}

void TEdMapa::SetTransfere(TTransferencia t)
{
    // With no images or an unchanged value nothing happens; otherwise the mode becomes ttRetangulo
    // whatever was asked, and every list is emptied while the region stays.
    if (NumImagens == 0 || t == Transfere)
        return;
    Transfere = ttRetangulo;
    for (auto& l : listas_)
        l = {};
}

void TEdMapa::RecriaListas()
{
    listas_.assign(size_t(NumImagens), {});
    Regiao_ = QRegion();
}

void TEdMapa::Mapeia(TRect r)
{
    // The rectangle is normalised before the margin grows it on each side; a single point with
    // Inflar 1 becomes {x-1, y-1, x+1, y+1}.
    r = NormalizaRetangulo(r);
    CriaRetangulosImagens(
        {CheckedSub(r.Left, Inflar), CheckedSub(r.Top, Inflar), CheckedAdd(r.Right, Inflar), CheckedAdd(r.Bottom, Inflar)});
}

void TEdMapa::Mapeia(TPoint a, TPoint b) { Mapeia(TRect{a.X, a.Y, b.X, b.Y}); }

void TEdMapa::Mapeia(TPoint p) { Mapeia(TRect{p.X, p.Y, p.X, p.Y}); }

void TEdMapa::MapeiaRegiao(const QRegion& r)
{
    // QRect's right() and bottom() are inclusive, hence the +1 to reach this map's exclusive
    // edges.
    for (const QRect& q : r)
        CriaRetangulosImagens({q.left(), q.top(), q.right() + 1, q.bottom() + 1});
}

void TEdMapa::CriaRetangulosImagens(TRect r)
{
    // Empty rectangles still reach the per-image lists but add nothing to the region.
    if (r.Right > r.Left && r.Bottom > r.Top)
        Regiao_ += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    const int64_t W = LarguraImagem, H = AlturaImagem;
    for (int32_t i = 0; i < NumImagens; ++i) {
        const int64_t x0 = i * W;
        if (x0 + W < r.Left || H < r.Top || x0 > r.Right || r.Bottom < 0)
            continue;
        // Example with W = 100: r = {95, 10, 130, 20} gives image 0 the piece {95, 10, 100, 20}
        // and image 1 the piece {0, 10, 30, 20}; image 2 (x0 = 200) is skipped.
        TRect piece{int32_t(std::max<int64_t>(r.Left - x0, 0)), std::max(r.Top, 0),
                    int32_t(std::min<int64_t>(r.Right - x0, W)), int32_t(std::min<int64_t>(r.Bottom, H))};
        auto& l = listas_[size_t(i)];
        l.Retangulos.push_back(NormalizaRetangulo(piece));
        ++l.Quantidade;
    }
}

void TEdMapa::Limpa()
{
    Regiao_ = QRegion();
    for (auto& l : listas_)
        l = {};
}

int32_t TEdMapa::QuantosRetangulos(int32_t imagem) const
{
    if (imagem < 0 || imagem >= NumImagens)
        return 0;
    return listas_[size_t(imagem)].Quantidade;
}

TRect TEdMapa::Retangulo(int32_t imagem, int32_t indice) const
{
    // Any index out of range yields an empty rectangle rather than failing.
    if (imagem < 0 || imagem >= NumImagens || indice < 0 || indice >= listas_[size_t(imagem)].Quantidade)
        return {};
    return listas_[size_t(imagem)].Retangulos[size_t(indice)];
}

void TEdMapa::AcrescentaRetangulo(int32_t imagem, TRect r)
{
    if (imagem < 0 || imagem >= NumImagens)
        return;
    auto& l = listas_[size_t(imagem)];
    l.Retangulos.push_back(r);
    ++l.Quantidade;
}
