/*
 * Implements the texture bitmap store. CarregaSuperficies locks each owner surface through
 * TravaSuperfice, unpacks its 4-byte pixels into the side-by-side colour and alpha planes, and
 * resets the change map. TransfereSuperficies writes the composed image back the same way, but
 * only under the map's rectangles, and adds each map region to the mapped part that
 * MapeadoDesdeOPasso reports. The saved copies let VerificaTexturasAlteradas tell which textures
 * changed, and every colour setter keeps the pens and brushes in step through AplicaCores.
 * NumTexturas, FixaTamanho, FixaApNomes and FixaApIndices must all be set before a load, or it
 * fails.
 */
#include "editor/engine/Eg_bmps.h"

#include "platform/Processors.h"

#include <algorithm>
#include <cstring>

namespace {

// The least a thread of a write-back writes, in pixels.
constexpr size_t kPixelsPorParte = size_t(1) << 19;

// A Windows colour value (red low) as a colour-plane value (blue low).
uint32_t PixelOf(uint32_t cor) { return RetornaRGB(cor); }
// The alpha colour is a grey (a, a, a), so its low byte is the alpha: AlphaOf(0x808080) gives
// 0x80.
uint8_t AlphaOf(uint32_t corA) { return uint8_t(corA & 0xFF); }

// Joins the numbers with commas; the separator is left out while the string is still empty, so {3,
// 7} gives "3, 7".
std::string Names(const std::vector<int>& list)
{
    std::string s;
    for (int n : list)
        s += (s.empty() ? "" : ", ") + std::to_string(n);
    return s;
}

}  // namespace

// The pens and brushes take the initial colours at once, before any plane has pixels.
TGerenciaBitmaps::TGerenciaBitmaps(TEdMapa& mapa) : mapa_(mapa)
{
    AplicaCores();
}

void TGerenciaBitmaps::AssinalaEventoTransferencia(bool nenhum)
{
    // With nullptr, redisplays do no write-back, and MapeadoDesdeOPasso then gives nothing.
    if (nenhum)
        TransfereImagem = nullptr;
    else
        // A texture that cannot be locked is told through OnFalhaEscrita, once.
        TransfereImagem = Transferencia{this};
}

std::optional<QRegion> TGerenciaBitmaps::MapeadoDesdeOPasso() const
{
    // target<Transferencia> is null unless the event holds a Transferencia, so any other handler,
    // or one bound to another store, gives no known region.
    const Transferencia* t = TransfereImagem.target<Transferencia>();
    if (!t || t->b != this)
        return std::nullopt;
    // mapeado_ holds the regions of earlier write-backs; the current map region is added because
    // it may not have been written back yet.
    return mapeado_ + mapa_.Regiao();
}

void TGerenciaBitmaps::FixaTamanho(TPoint tamanho)
{
    // Only recorded here; CarregaSuperficies rejects a side of zero or less.
    LarguraTextura = tamanho.X;
    AlturaTextura = tamanho.Y;
}

void TGerenciaBitmaps::FixaApNomes(const TNomesTextura* nomes)
{
    // A null table leaves the earlier names and the flag as they were.
    if (!nomes)
        return;
    temNomes_ = true;
    Nomes = {};
    Legenda = " ";
    // Only the first NumTexturas entries are taken, so NumTexturas must be set first; the caption
    // starts with a space, and each non-empty name is followed by two.
    for (int i = 0; i < NumTexturas && i < kMaxEditTextures; ++i) {
        Nomes[size_t(i)] = (*nomes)[size_t(i)];
        if (!Nomes[size_t(i)].empty())
            Legenda += Nomes[size_t(i)] + "  ";
    }
}

void TGerenciaBitmaps::FixaApIndices(const TIndicesTextura* indices)
{
    if (!indices)
        return;
    // As with the names, NumTexturas bounds the copy, and a null table keeps the old indices.
    temIndices_ = true;
    Indices = {};
    for (int i = 0; i < NumTexturas && i < kMaxEditTextures; ++i)
        Indices[size_t(i)] = (*indices)[size_t(i)];
}

Result TGerenciaBitmaps::CarregaSuperficies()
{
    if (NumTexturas == 0 || !temNomes_ || !temIndices_)
        return Result::Failure("no textures to load");
    if (NumTexturas > kMaxEditTextures || LarguraTextura <= 0 || AlturaTextura <= 0)
        return Result::Failure("texture group out of range");
    // Computed in 64 bits so that the range check cannot overflow: ten 2048-pixel textures give
    // 20480.
    const int64_t total = int64_t(NumTexturas) * LarguraTextura;
    if (total > kRasterMaxSide)
        return Result::Failure("texture group too wide");
    const int32_t W = LarguraTextura, H = AlturaTextura;
    Plane32 cor;
    Plane8 alfa;
    // The planes are built locally, so a failed allocation or lock leaves the store's planes
    // untouched.
    if (Result r = cor.Create(int32_t(total), H); !r)
        return r;
    if (Result r = alfa.Create(int32_t(total), H); !r)
        return r;
    std::vector<int> falhas;
    for (int i = 0; i < NumTexturas; ++i) {
        const uint8_t n = Indices[size_t(i)];
        uint8_t* ap = nullptr;
        // Without a lock handler, ap stays null and the texture counts as failed.
        if (TravaSuperfice)
            TravaSuperfice(n, &ap);
        if (!ap) {
            falhas.push_back(n);
        } else {
            for (int32_t r = 0; r < H; ++r) {
                // Source rows are W x 4 bytes (blue, green, red, alpha), and texture i lands from
                // column i x W on: bytes 0x10 0x20 0x30 0xFF give colour 0x302010 and alpha 255.
                const uint8_t* s = ap + size_t(r) * size_t(W) * 4;
                uint32_t* dc = cor.Row(r) + size_t(i) * size_t(W);
                uint8_t* da = alfa.Row(r) + size_t(i) * size_t(W);
                for (int32_t x = 0; x < W; ++x, s += 4) {
                    dc[x] = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
                    da[x] = s[3];
                }
            }
        }
        // The unlock fires even when the lock gave no address.
        if (DestravaSuperficie)
            DestravaSuperficie(n);
    }
    // Every texture is tried before the load fails, so the message names each slot index that
    // failed, e.g. "could not lock texture 2, 5".
    if (!falhas.empty())
        return Result::Failure("could not lock texture " + Names(falhas));

    // The store takes the new planes only after every texture was read.
    LarguraTotal = int32_t(total);
    AlturaTotal = H;
    BmpDesenho = std::move(cor);
    BmpDesenhoAlfa = std::move(alfa);
    // The drawing planes were just replaced, so the pens and brushes are applied to them again.
    AplicaCores();
    BmpImagem = BmpDesenho;
    BmpImagemAlfa = BmpDesenhoAlfa;
    SalvaBitmaps();
    // The change map learns the texture size and count, a 32-pixel grid and rectangle transfer,
    // and starts empty, so nothing is written back until something is drawn.
    mapa_.SetAlturaImagem(H);
    mapa_.SetLarguraImagem(W);
    mapa_.SetNumImagens(NumTexturas);
    mapa_.SetQuadriculaX(32);
    mapa_.SetQuadriculaY(32);
    mapa_.SetTransfere(ttRetangulo);
    mapa_.Limpa();
    return Result::Success();
}

Result TGerenciaBitmaps::TransfereSuperficies()
{
    // The map region joins the mapped part even when nothing is written below.
    mapeado_ += mapa_.Regiao();
    // Nothing is written when write-back is off, or when the composed planes' width differs from
    // the group's, since their rows could then not be split by texture.
    if (SemTransferencia || BmpImagem.Width() != LarguraTotal || BmpImagemAlfa.Width() != LarguraTotal)
        return Result::Success();
    const int32_t W = LarguraTextura, H = AlturaTextura;
    std::vector<int> falhas;
    for (int i = 0; i < NumTexturas; ++i) {
        // A texture without mapped rectangles is not locked at all.
        const int32_t n = mapa_.QuantosRetangulos(i);
        if (n == 0)
            continue;
        const uint8_t num = Indices[size_t(i)];
        uint8_t* ap = nullptr;
        if (TravaSuperfice)
            TravaSuperfice(num, &ap);
        if (!ap) {
            falhas.push_back(num);
            if (DestravaSuperficie)
                DestravaSuperficie(num);
            // falhaAvisada_ makes the warning fire once per texture; a later successful lock
            // clears it.
            if (!falhaAvisada_[size_t(i)]) {
                falhaAvisada_[size_t(i)] = true;
                if (OnFalhaEscrita)
                    OnFalhaEscrita(i);
            }
            continue;
        }
        falhaAvisada_[size_t(i)] = false;
        // Each pixel is written once however many mapped rectangles cover it, and the
        // owner hears the written part piece by piece, not as the box around it.
        QRegion escrita;
        for (int32_t k = 0; k < n; ++k) {
            TRect r = mapa_.Retangulo(i, k);
            // A rectangle that is negative or inverted ends this texture's list.
            if (r.Right < 0 || r.Bottom < 0 || r.Right < r.Left || r.Bottom < r.Top)
                break;
            // Clipped to the texture, right and bottom exclusive: with W = H = 32, (-5, 10, 40,
            // 50) becomes (0, 10, 32, 32); empty results are dropped.
            r = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, W), std::min(r.Bottom, H)};
            if (r.Right > r.Left && r.Bottom > r.Top)
                escrita += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        }
        // A QRegion iterates over rectangles that do not overlap, so no pixel is written twice.
        for (const QRect& q : escrita) {
            // Each piece writes rows de to ate - 1 of q; pieces share no row, and each holds at
            // least kPixelsPorParte / width rows (at least one), e.g. 1024 rows for a 512-wide
            // rectangle.
            auto filas = [&](size_t de, size_t ate) {
                for (int32_t y = q.top() + int32_t(de); y < q.top() + int32_t(ate); ++y) {
                    const uint32_t* sc = BmpImagem.Row(y) + size_t(i) * size_t(W);
                    const uint8_t* sa = BmpImagemAlfa.Row(y) + size_t(i) * size_t(W);
                    // Destination rows are W x 4 bytes in the texture's own coordinates, while the
                    // sources were offset to column i x W.
                    uint8_t* d = ap + (size_t(y) * size_t(W) + size_t(q.left())) * 4;
                    for (int32_t x = q.left(); x <= q.right(); ++x, d += 4) {
                        const uint32_t v = sc[x];
                        d[0] = uint8_t(v), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v >> 16), d[3] = sa[x];
                    }
                }
            };
            // A large piece (a whole texture after an undo or a turn) is written on every
            // processor the program may use.
            ForEachPiece(size_t(q.height()), std::max<size_t>(1, kPixelsPorParte / size_t(q.width())), filas);
        }
        // The unlock comes before the area and change events.
        if (DestravaSuperficie)
            DestravaSuperficie(num);
        // QRect edges are inclusive, hence the + 1 that makes the reported right and bottom
        // exclusive.
        if (AreaEscrita)
            for (const QRect& q : escrita)
                AreaEscrita(num, TRect{q.left(), q.top(), q.right() + 1, q.bottom() + 1});
        if (AlteraSuperficie)
            AlteraSuperficie(num);
    }
    if (!falhas.empty())
        return Result::Failure("could not lock texture " + Names(falhas));
    return Result::Success();
}

void TGerenciaBitmaps::CarregaBitmap(const Plane32& imagem, const Plane8* alfa)
{
    // Every alpha plane is cleared, so no alpha from an earlier group survives beside the new
    // picture.
    BmpDesenho = imagem;
    BmpImagem = imagem;
    BmpSalvo = imagem;
    for (Plane8* p : {&BmpDesenhoAlfa, &BmpImagemAlfa, &BmpSalvoAlfa, &BmpFlutuanteAlfa, &BmpEsticarAlfa})
        p->Clear();
    // An alpha plane is taken only when it is non-empty and matches the picture's size; otherwise
    // the alpha planes stay empty.
    if (alfa && alfa->Width() == imagem.Width() && alfa->Height() == imagem.Height() && !alfa->Empty()) {
        BmpDesenhoAlfa = *alfa;
        BmpImagemAlfa = *alfa;
        BmpSalvoAlfa = *alfa;
        AplicaCores();
    }
    BmpFlutuante.Clear();
    BmpEsticar.Clear();
    // With NumTexturas at 0, write-back, saving by index and change checks find no texture; the
    // texture size and the total size both become the picture's.
    NumTexturas = 0;
    LarguraTextura = LarguraTotal = imagem.Width();
    AlturaTextura = AlturaTotal = imagem.Height();
}

namespace {

template <typename T>
Result CopiaPlano(const RasterPlane<T>& origem, RasterPlane<T>& destino)
{
    if (&origem == &destino)
        return Result::Success();
    // A new plane is built only when the sizes differ, and moved in only after Create succeeds, so
    // a failure leaves destino as it was; a destino of the same size is reused without allocating.
    if (destino.Width() != origem.Width() || destino.Height() != origem.Height()) {
        RasterPlane<T> novo;
        if (Result r = novo.Create(origem.Width(), origem.Height()); !r)
            return r;
        destino = std::move(novo);
    }
    // An empty source copies no bytes, but its pen state still does.
    if (origem.ByteCount() > 0)
        std::memcpy(destino.Bytes(), origem.Bytes(), origem.ByteCount());
    destino.State = origem.State;
    return Result::Success();
}

}  // namespace

Result TGerenciaBitmaps::CopiaBitmap(const Plane32& origem, Plane32& destino) { return CopiaPlano(origem, destino); }
Result TGerenciaBitmaps::CopiaBitmap(const Plane8& origem, Plane8& destino) { return CopiaPlano(origem, destino); }

void TGerenciaBitmaps::SalvaBitmaps()
{
    BmpSalvo = BmpDesenho;
    BmpSalvoAlfa = BmpDesenhoAlfa;
}

void TGerenciaBitmaps::SalvaBitmap(int32_t indice)
{
    // When the saved pair's size differs from the drawing's, a per-texture copy cannot be placed,
    // so both whole planes are saved instead.
    if (BmpSalvo.Width() != BmpDesenho.Width() || BmpSalvo.Height() != BmpDesenho.Height() ||
        BmpSalvoAlfa.Width() != BmpDesenhoAlfa.Width() || BmpSalvoAlfa.Height() != BmpDesenhoAlfa.Height()) {
        SalvaBitmaps();
        return;
    }
    const int32_t W = LarguraTextura;
    for (int i = 0; i < NumTexturas; ++i) {
        // Every group slot holding this index is saved, so a texture listed twice is copied at
        // each place.
        if (Indices[size_t(i)] != indice)
            continue;
        const size_t at = size_t(i) * size_t(W);
        // A slot whose columns would run past the drawing's width stops the copy there.
        if (at + size_t(W) > size_t(BmpDesenho.Width()))
            return;
        for (int32_t y = 0; y < BmpDesenho.Height(); ++y) {
            std::copy_n(BmpDesenho.Row(y) + at, W, BmpSalvo.Row(y) + at);
            std::copy_n(BmpDesenhoAlfa.Row(y) + at, W, BmpSalvoAlfa.Row(y) + at);
        }
    }
}

void TGerenciaBitmaps::VerificaTexturasAlteradas(TEstadosTextura& estados) const
{
    // The results start zeroed, so the slots past NumTexturas stay 0.
    TEstadosTextura t{};
    const bool iguais = BmpSalvo.Width() == BmpDesenho.Width() && BmpSalvo.Height() == BmpDesenho.Height() &&
                        BmpSalvoAlfa.Width() == BmpDesenhoAlfa.Width() &&
                        BmpSalvoAlfa.Height() == BmpDesenhoAlfa.Height();
    const int32_t W = LarguraTextura;
    for (int i = 0; i < NumTexturas && LarguraTotal > 0; ++i) {
        auto& e = t[size_t(i)];
        e.Indice = Indices[size_t(i)];
        // A size mismatch between the saved and drawing planes marks each texture as changed from
        // the start.
        e.Alterada = iguais ? 0 : 1;
        for (int32_t y = 0; y < AlturaTotal; ++y) {
            const size_t at = size_t(i) * size_t(W);
            const uint32_t* a = BmpSalvo.Row(y) + at;
            const uint32_t* b = BmpDesenho.Row(y) + at;
            const uint8_t* aa = BmpSalvoAlfa.Row(y) + at;
            const uint8_t* ba = BmpDesenhoAlfa.Row(y) + at;
            for (int32_t x = 0; x < W; ++x) {
                // Colours are compared without their fourth byte, so 0x01112233 against 0x00112233
                // is no change; any difference in alpha counts.
                if (!e.Alterada && (((a[x] ^ b[x]) & 0xFFFFFF) || aa[x] != ba[x]))
                    e.Alterada = 1;
                // A texture is translucent when any of its pixels has alpha below 255.
                if (ba[x] != 255)
                    e.Translucida = 1;
            }
            // Both flags only ever turn on, so once both are set no further row can change them.
            if (e.Alterada && e.Translucida)
                break;
        }
    }
    // estados is written only once, after all textures are scanned.
    estados = t;
}

void TGerenciaBitmaps::AplicaCores()
{
    // Pen and brush of the drawing and floating pairs follow the colours and the swap; the
    // composed pair takes the foreground and background as they are.
    uint32_t frente = CorFrente, fundo = CorFundo, frenteA = CorFrenteA, fundoA = CorFundoA;
    // While Desenhando, the pens are black and the brushes white, whatever the colours and the
    // swap.
    if (Desenhando) {
        frente = 0x000000, fundo = 0xFFFFFF, frenteA = 0x000000, fundoA = 0xFFFFFF;
    } else if (TrocarCores) {
        std::swap(frente, fundo);
        std::swap(frenteA, fundoA);
    }
    for (Plane32* p : {&BmpDesenho, &BmpFlutuante}) {
        p->State.PenColour = PixelOf(frente);
        p->State.BrushColour = PixelOf(fundo);
    }
    for (Plane8* p : {&BmpDesenhoAlfa, &BmpFlutuanteAlfa}) {
        p->State.PenColour = AlphaOf(frenteA);
        p->State.BrushColour = AlphaOf(fundoA);
    }
    // The composed pair takes the colours as set, ignoring both Desenhando and the swap.
    BmpImagem.State.PenColour = PixelOf(CorFrente);
    BmpImagem.State.BrushColour = PixelOf(CorFundo);
    BmpImagemAlfa.State.PenColour = AlphaOf(CorFrenteA);
    BmpImagemAlfa.State.BrushColour = AlphaOf(CorFundoA);
}

void TGerenciaBitmaps::FixaCorFrente(uint32_t c)
{
    // Like each setter below, it reapplies the pens only when the value really changes.
    if (c != CorFrente) {
        CorFrente = c;
        AplicaCores();
    }
}

void TGerenciaBitmaps::FixaCorFrenteA(uint32_t c)
{
    if (c != CorFrenteA) {
        CorFrenteA = c;
        AplicaCores();
    }
}

void TGerenciaBitmaps::FixaCorFundo(uint32_t c)
{
    if (c != CorFundo) {
        CorFundo = c;
        AplicaCores();
    }
}

void TGerenciaBitmaps::FixaCorFundoA(uint32_t c)
{
    if (c != CorFundoA) {
        CorFundoA = c;
        AplicaCores();
    }
}

void TGerenciaBitmaps::FixaTrocarCores(bool b)
{
    if (b != TrocarCores) {
        TrocarCores = b;
        AplicaCores();
    }
}

void TGerenciaBitmaps::FixaDesenhando(bool b)
{
    if (b != Desenhando) {
        Desenhando = b;
        AplicaCores();
    }
}

void TGerenciaBitmaps::FixaModoEdicao(PenMode m)
{
    // The mode is checked against the drawing plane only; the drawing and floating pairs are set
    // together, and the composed pair keeps its own mode.
    if (m == BmpDesenho.State.Mode)
        return;
    BmpDesenho.State.Mode = BmpDesenhoAlfa.State.Mode = m;
    BmpFlutuante.State.Mode = BmpFlutuanteAlfa.State.Mode = m;
}

uint32_t TGerenciaBitmaps::CorDoPixel(TTipoBitmap tipo, int32_t x, int32_t y) const
{
    // Outside the drawing's total size the result is 0.
    if (x < 0 || y < 0 || x >= LarguraTotal || y >= AlturaTotal)
        return 0;
    const Plane32& c = tipo == tbDesenho ? BmpDesenho : BmpFlutuante;
    const Plane8& a = tipo == tbDesenho ? BmpDesenhoAlfa : BmpFlutuanteAlfa;
    // Each plane bounds its own reads, so a floating pair smaller than the drawing gives 0
    // outside itself rather than memory beyond it.
    if (!c.Inside(x, y) || !a.Inside(x, y))
        return 0;
    // Colour 0x00AABBCC with alpha 0x80 gives 0x80AABBCC.
    return (c.Get(x, y) & 0xFFFFFF) | uint32_t(a.Get(x, y)) << 24;
}
