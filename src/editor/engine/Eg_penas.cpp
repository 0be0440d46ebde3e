/*
 * Implements the editor's drawing tools on a colour plane or an alpha plane: lines, arcs, ellipses
 * and rectangles, pencil, brush, spray, eraser and selective colour replacement, wand fills and
 * text. Desenha picks the drawing or floating plane pair and runs DesenhaFigura once per edited
 * channel. A spray dab draws its dots once and shares them across both channels. Discs and brush
 * masks are cached per width between calls. Text runs in order: AjustaFonte, then AjustaTexto to
 * place the text and cursor, Escreve for the preview, and CriaRegiaoTexto followed by EscreveFinal
 * for the final pixels.
 */
#include "editor/engine/Eg_penas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <random>

namespace {

// The colour and alpha values a plane holds for the store's Windows colour values.
uint32_t ValorDe(const Plane32&, uint32_t cor) { return RetornaRGB(cor); }
uint8_t ValorDe(const Plane8&, uint32_t cor) { return RetornaValorR(cor); }

}  // namespace

// The timer drives the text cursor's blink; the default font draws without antialiasing, like the
// one AjustaFonte sets.
TEdPenas::TEdPenas(TGerenciaBitmaps& bmp, TEdFerramentas& ferra, TEdSelecao& selecao)
    : bmp_(bmp), ferra_(ferra), selecao_(selecao), timer_(std::make_unique<QTimer>())
{
    // One generator for the whole run, seeded once.
    auto gerador = std::make_shared<std::mt19937>(
        uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Uniform over [0, n-1]; any n of 1 or less gives 0 without using the generator.
    Aleatorio = [gerador](int32_t n) {
        return n <= 1 ? 0 : int32_t(std::uniform_int_distribution<int32_t>(0, n - 1)(*gerador));
    };
    timer_->setInterval(kIntervaloCursor);
    // Each tick flips the cursor's visibility; the destructor stops the timer so no tick reaches a
    // dying object.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { SobreTempoTexto(); });
    Fonte.setStyleStrategy(QFont::NoAntialias);
}

TEdPenas::~TEdPenas() { timer_->stop(); }

// ---- figures ----

void TEdPenas::Desenha(TTipoBitmap alvo, TPoint P, TPoint Q, const TCanaisPintura& canais)
{
    // tbDesenho selects the drawing planes; every other target selects the floating ones.
    Plane32& cor = alvo == tbDesenho ? bmp_.BmpDesenho : bmp_.BmpFlutuante;
    Plane8& alfa = alvo == tbDesenho ? bmp_.BmpDesenhoAlfa : bmp_.BmpFlutuanteAlfa;
    // One spray dab puts its dots at the same places in both channels.
    const bool spray = ferra_.Tipo == tfSpray;
    // The spray's dots are drawn here once, so DesenhaPixels puts them at the same offsets in the
    // colour and alpha channels.
    if (spray) {
        sorteio_ = Sorteia(ferra_.PegaLargura());
        reusaSorteio_ = true;
    }
    // Clears reusaSorteio_ on every way out, the NotXor return included, so a later direct
    // DesenhaPixels draws fresh dots.
    struct Fim {
        bool& b;
        ~Fim() { b = false; }
    } fim{reusaSorteio_};
    if (bmp_.PegaModoEdicao() == PenMode::NotXor) {
        // A rubber band goes only where it is seen.
        if (canais.MostrarRGB)
            DesenhaFigura(cor, P, Q);
        else
            DesenhaFigura(alfa, P, Q);
        return;
    }
    if (canais.EditarRGB)
        DesenhaFigura(cor, P, Q);
    if (canais.EditarAlfa)
        DesenhaFigura(alfa, P, Q);
}

// Adds 1 to the larger coordinate of each pair (the second one when equal), making both end points
// fall inside an exclusive box: (5, 5)-(2, 8) becomes x1 = 6, y2 = 9.
void TEdPenas::NormalizaCoordenadasRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    (x1 > x2 ? x1 : x2) += 1;
    (y1 > y2 ? y1 : y2) += 1;
}

template <typename T>
void TEdPenas::DesenhaFigura(RasterPlane<T>& p, TPoint P, TPoint Q)
{
    const int32_t w = ferra_.PegaLargura();
    const TFerramenta sub = ferra_.PegaSubTipo();
    // Copy mode means a final drawing rather than a rubber band, which the rounded shapes below
    // rely on.
    const bool copia = p.State.Mode == PenMode::Copy;
    auto linha = [&] {
        // Widths outside 1 to 32 draw nothing, the same range every tool here accepts.
        if (w < 1 || w > 32)
            return;
        p.SaveState();
        p.State.PenWidth = w;
        DrawLine(p, P.X, P.Y, Q.X, Q.Y);
        p.RestoreState();
    };
    // A shape in the box P-Q: brush clear, solid (the plane's brush) or solid in the pen.
    auto forma = [&](int qual, int preenchimento) {
        int32_t x1 = P.X, y1 = P.Y, x2 = Q.X, y2 = Q.Y;
        NormalizaCoordenadasRect(x1, y1, x2, y2);
        const RasterRect caixa{x1, y1, x2, y2};
        p.SaveState();
        p.State.PenWidth = w;
        p.State.Brush = preenchimento == 0 ? BrushStyle::Clear : BrushStyle::Solid;
        if (preenchimento == 2)
            p.State.BrushColour = p.State.PenColour;
        // Shape 0 is an ellipse and shape 1 a rectangle; any other value is a rounded rectangle
        // given half the box's width and height.
        if (qual == 0) {
            DrawEllipse(p, caixa);
        } else if (qual == 1) {
            DrawRectangle(p, caixa);
        } else {
            const RasterRect n{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            DrawRoundRect(p, caixa, n.Width() / 2, n.Height() / 2);
        }
        p.RestoreState();
    };
    switch (ferra_.Tipo) {
    case tfLine:
        if (sub == tfLine && P != Q) {
            linha();
        } else if (sub == tfArc && w >= 1 && w <= 32) {
            int32_t px = P.X, py = P.Y, qx = Q.X, qy = Q.Y;
            NormalizaCoordenadasRect(px, py, qx, qy);
            const int32_t dw = std::abs(qx - px), dh = std::abs(qy - py);
            // The box is centred on P with Q as one corner. Example: P = (10, 10), Q = (14, 13)
            // normalises Q to (15, 14); dw = 5, dh = 4, so the box is {5, 6, 15, 14}. The last
            // branch below then gives start (10, 14) and end (15, 9).
            const RasterRect caixa{qx >= px ? px - dw : px + dw, qy < py ? py + dh : py - dh, qx, qy};
            int32_t sx, sy, ex, ey;
            // The start and end points are chosen by the quadrant Q lies in relative to P.
            if (qx < px && qy < py)
                sx = px - 1, sy = qy, ex = qx, ey = py;
            else if (qx < px)
                sx = qx, sy = py, ex = px, ey = qy;
            else if (qy < py)
                sx = qx, sy = py - 1, ex = px - 1, ey = qy;
            else
                sx = px, sy = qy, ex = qx, ey = py - 1;
            p.SaveState();
            p.State.PenWidth = w;
            DrawArc(p, caixa, sx, sy, ex, ey);
            p.RestoreState();
        }
        break;
    case tfPencil:
        if (P == Q)
            DesenhaPixel(p, Q.X, Q.Y);
        else
            linha();
        break;
    case tfBrush: DesenhaBrushTraco(p, P, Q); break;
    case tfSpray: DesenhaPixels(p, Q.X, Q.Y); break;
    case tfEraser:
        if (sub == tfEraser) {
            if (P == Q)
                DesenhaPixel(p, Q.X, Q.Y);
            else
                linha();
        } else if (sub == tfEraserSelec) {
            if (P == Q)
                DesenhaPixelReplace(p, Q.X, Q.Y);
            else
                DesenhaLinhaReplace(p, P, Q);
        }
        break;
    case tfEllipse:
    case tfRect:
        if (w < 1 || w > 32)
            break;
        {
            const int qual = ferra_.Tipo == tfEllipse ? 0 : 1;
            const TFerramenta base = ferra_.Tipo;
            // The three sub tools follow the tool in the enum: the tool itself gives an outline,
            // the next a fill in the brush colour, the one after a fill in the pen colour. Any
            // other sub tool draws nothing.
            const int n = sub == base ? 0 : sub == TFerramenta(base + 1) ? 1 : sub == TFerramenta(base + 2) ? 2 : -1;
            if (n >= 0)
                forma(qual, n);
        }
        break;
    case tfRound:
        if (w < 1 || w > 32)
            break;
        // While a rubber band is drawn the rounded shapes are outlines only.
        if (sub == tfRound)
            forma(2, 0);
        else if (sub == tfRoundFB)
            forma(2, copia ? 1 : 0);
        else if (sub == tfRoundF)
            forma(2, copia ? 2 : 0);
        break;
    default: break;
    }
}

const Plane8& TEdPenas::Disco(int32_t w)
{
    // Cached by width, so one disc serves every later stamp and spray dot of that width; callers
    // pass only 4 to 32.
    Plane8& d = discos_[size_t(w)];
    if (d.Empty()) {
        // A disc that cannot be had stays empty (and is tried again next time): the
        // stamp then covers no pixel.
        (void)d.Create(w, w);
        // A fresh state, so the disc comes out as solid 255 on 0 whatever state the plane held.
        d.State = {};
        d.State.PenColour = 255;
        d.State.BrushColour = 255;
        d.State.Brush = BrushStyle::Solid;
        // The ellipse (x - d, y - d, x + d, y + d), one larger to the right and bottom for
        // an odd width, outline and inside alike.
        DrawEllipse(d, RasterRect{0, 0, w, w});
    }
    return d;
}

template <typename T>
void TEdPenas::DesenhaPixel(RasterPlane<T>& p, int32_t x, int32_t y)
{
    const int32_t w = ferra_.PegaLargura();
    if (w == 1) {
        DrawPixel(p, x, y);
    } else if (w == 2 || w == 3) {
        // Width 2 covers the 2 x 2 block from (x-1, y-1) to (x, y); width 3 covers the 3 x 3 block
        // centred on the point.
        const int32_t hi = w == 2 ? 0 : 1;
        for (int32_t j = y - 1; j <= y + hi; ++j)
            for (int32_t i = x - 1; i <= x + hi; ++i)
                DrawPixel(p, i, j);
    } else if (w >= 4 && w <= 32) {
        // The filled disc itself, whatever lies under it.
        const Plane8& d = Disco(w);
        // The mask's corner is at x - w/2; for w = 5 it covers x-2 to x+2.
        ApplyMask(p, d.Bytes(), w, w, w, x - w / 2, y - w / 2);
    }
}

std::vector<TPoint> TEdPenas::Sorteia(int32_t w)
{
    std::vector<TPoint> r;
    // Dot counts: 3 for width 2, 6 for width 3, w*w/5 + 1 from 4 to 32 (w = 10 gives 21). Any
    // other width gets none, and each dot lies in [0, w-1] on both axes.
    const int32_t n = w == 2 ? 3 : w == 3 ? 6 : w >= 4 && w <= 32 ? w * w / 5 + 1 : 0;
    r.reserve(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        // X is drawn before Y, so one seed always yields the same dots.
        const int32_t i = Aleatorio(w);
        r.push_back({i, Aleatorio(w)});
    }
    return r;
}

template <typename T>
void TEdPenas::DesenhaPixels(RasterPlane<T>& p, int32_t x, int32_t y)
{
    const int32_t w = ferra_.PegaLargura();
    if (w == 1) {
        DrawPixel(p, x, y);
        return;
    }
    if (w < 2 || w > 32)
        return;
    const std::vector<TPoint> pontos = reusaSorteio_ ? sorteio_ : Sorteia(w);
    if (w <= 3) {
        // Picked with repetition from the 2 x 2 or 3 x 3 block around the point.
        for (const TPoint& q : pontos)
            DrawPixel(p, x - 1 + q.X, y - 1 + q.Y);
        return;
    }
    // Dots in the disc's box, kept only inside the disc.
    const Plane8& d = Disco(w);
    // Offsetting by w/2 puts the dots in the same box a stamp of that width covers.
    const int32_t m = w / 2;
    for (const TPoint& q : pontos)
        if (d.Get(q.X, q.Y))
            DrawPixel(p, x - m + q.X, y - m + q.Y);
}

const uint8_t* TEdPenas::MascaraBrush(int32_t w)
{
    // The mask is rebuilt only when the pattern's size or bytes or the width changed. The pattern
    // is stretched by nearest neighbour to w x w and inverted so its zero bytes paint.
    const Plane8* padrao = ferra_.PegaBrush();
    if (!padrao || padrao->Empty() || w < 1 || w > 32)
        return nullptr;
    const TPoint lado{padrao->Width(), padrao->Height()};
    const size_t bytes = padrao->ByteCount();
    // Made from this pattern at this width already.
    if (brush_.Width() == w && brush_.Height() == w && brushLado_ == lado && brushDe_.size() == bytes &&
        std::equal(brushDe_.begin(), brushDe_.end(), padrao->Bytes()))
        return brush_.Bytes();
    // The key is emptied before rebuilding, so a failure below cannot leave an old key matching a
    // half-made mask.
    brushDe_.clear();
    // The mask is written w x w bytes: without a plane of that size there is none.
    if ((brush_.Width() != w || brush_.Height() != w) && !brush_.Create(w, w))
        return nullptr;
    StretchNearest(*padrao, {0, 0, padrao->Width(), padrao->Height()}, brush_, {0, 0, w, w});
    // Black pattern pixels paint.
    uint8_t* m = brush_.Bytes();
    for (size_t k = 0; k < size_t(w) * size_t(w); ++k)
        m[k] = m[k] == 0 ? 255 : 0;
    try {
        brushDe_.assign(padrao->Bytes(), padrao->Bytes() + bytes);
        brushLado_ = lado;
    } catch (const std::bad_alloc&) {
        brushDe_.clear();
    }
    return m;
}

template <typename T>
void TEdPenas::DesenhaBrush(RasterPlane<T>& p, int32_t x, int32_t y)
{
    const int32_t w = ferra_.PegaLargura();
    if (const uint8_t* m = MascaraBrush(w))
        ApplyMask(p, m, w, w, w, x - w / 2, y - w / 2);
}

template <typename T>
void TEdPenas::DesenhaBrushTraco(RasterPlane<T>& p, TPoint P, TPoint Q)
{
    const int32_t w = ferra_.PegaLargura();
    const uint8_t* m = MascaraBrush(w);
    if (!m)
        return;
    // The stamps lie along the segment at most a quarter of the width apart, so however far
    // the pointer went since the last step the stroke has no gap. P was stamped by that step.
    const double dx = double(Q.X) - P.X, dy = double(Q.Y) - P.Y;
    // The step is a quarter of the width, at least 1. From (0, 0) to (10, 0) with w = 8 it is 2,
    // giving n = 5 stamps at x = 2, 4, 6, 8 and 10; k starts at 1, so P is not stamped again.
    const double passo = std::max(1, w / 4);
    const int64_t n = int64_t(std::ceil(std::hypot(dx, dy) / passo));
    // Equal points give n = 0 and a single stamp at Q.
    if (n <= 0) {
        ApplyMask(p, m, w, w, w, Q.X - w / 2, Q.Y - w / 2);
        return;
    }
    for (int64_t k = 1; k <= n; ++k) {
        const double t = double(k) / double(n);
        const int32_t x = P.X + RoundHalfEven(dx * t), y = P.Y + RoundHalfEven(dy * t);
        ApplyMask(p, m, w, w, w, x - w / 2, y - w / 2);
    }
}

template <typename T>
void TEdPenas::MascaraReplace(RasterPlane<T>& p, TPoint P, TPoint Q, bool ponto)
{
    const int32_t w = ferra_.PegaLargura();
    if (w < 1 || w > 32)
        return;
    // The segment's box grown by the width on every side: a point at (10, 10) with w = 4 gives {6,
    // 6, 14, 14}.
    AreaReplace = NormalizaRetangulo({std::min(P.X, Q.X) - w, std::min(P.Y, Q.Y) - w, std::max(P.X, Q.X) + w,
                                      std::max(P.Y, Q.Y) + w});
    const RasterRect a{AreaReplace.Left, AreaReplace.Top, AreaReplace.Right, AreaReplace.Bottom};
    // The mask is read over the whole area: without a plane of its size nothing is replaced.
    if ((replace_.Width() != a.Width() || replace_.Height() != a.Height()) &&
        !replace_.Create(a.Width(), a.Height()))
        return;
    // The mask starts at 255 (keep), and the pen draws 0 where the eraser passes; Troca changes
    // only pixels under 0.
    replace_.Fill(255);
    replace_.State = {};
    replace_.State.PenColour = 0;
    if (ponto) {
        // A point goes through DesenhaPixel, so its shape matches the plain eraser's at the same
        // width.
        DesenhaPixel(replace_, Q.X - a.Left, Q.Y - a.Top);
    } else {
        replace_.State.PenWidth = w;
        DrawLine(replace_, P.X - a.Left, P.Y - a.Top, Q.X - a.Left, Q.Y - a.Top);
    }
    Troca(p, &replace_, a);
}

template <typename T>
void TEdPenas::DesenhaPixelReplace(RasterPlane<T>& p, int32_t x, int32_t y)
{
    MascaraReplace(p, {x, y}, {x, y}, true);
}

template <typename T>
void TEdPenas::DesenhaLinhaReplace(RasterPlane<T>& p, TPoint P, TPoint Q)
{
    MascaraReplace(p, P, Q, false);
}

template <typename T>
void TEdPenas::Troca(RasterPlane<T>& p, const Plane8* mascara, RasterRect area) const
{
    // The element size chooses between the store's colour and alpha values. Only the bits in
    // kValueMask are compared, while a match is overwritten with the whole background value.
    const bool cor = sizeof(T) == 4;
    const T de = ValorDe(p, cor ? bmp_.CorFrente : bmp_.CorFrenteA);
    const T para = ValorDe(p, cor ? bmp_.CorFundo : bmp_.CorFundoA);
    constexpr T kMascara = RasterPlane<T>::kValueMask;
    const int32_t x0 = std::max(area.Left, 0), x1 = std::min(area.Right, p.Width());
    const int32_t y0 = std::max(area.Top, 0), y1 = std::min(area.Bottom, p.Height());
    for (int32_t y = y0; y < y1; ++y) {
        T* row = p.Row(y);
        // The row pointer is moved back by area.Left so it can be indexed by plane x; the loop is
        // clipped to both the area and the plane.
        const uint8_t* m = mascara ? mascara->Row(y - area.Top) - area.Left : nullptr;
        for (int32_t x = x0; x < x1; ++x)
            if ((!m || m[x] == 0) && T(row[x] & kMascara) == de)
                row[x] = para;
    }
}

// Without a mask, every pixel in the plane equal to the foreground value takes the background
// value.
void TEdPenas::TrocaCoresBitmap(Plane32& p) const { Troca(p, nullptr, {0, 0, p.Width(), p.Height()}); }
void TEdPenas::TrocaCoresBitmap(Plane8& p) const { Troca(p, nullptr, {0, 0, p.Width(), p.Height()}); }

TRect TEdPenas::DesenhaPreenchimento(TTipoBitmap alvo, TPoint P, TPoint Q, uint8_t tolerancia,
                                     const TCanaisPintura& canais)
{
    TRect resultado{};
    Plane32& cor = alvo == tbDesenho ? bmp_.BmpDesenho : bmp_.BmpFlutuante;
    Plane8& alfa = alvo == tbDesenho ? bmp_.BmpDesenhoAlfa : bmp_.BmpFlutuanteAlfa;
    // Inside the floating pixels the wand's region alone is filled, not the selection's.
    if (alvo == tbSelecao) {
        // The selection's region is saved and dropped so that only the wand's temporary region
        // gets painted; it comes back after painting.
        selecao_.SalvaRegiao();
        selecao_.ExcluiRegiao();
    }
    const TRect banda{P.X, P.Y, Q.X, Q.Y};
    // The region follows the channel on screen, while painting goes to each channel being edited,
    // in the pen colour.
    if (canais.MostrarRGB)
        selecao_.CriaRegiaoTempBmp32(cor, banda, tolerancia);
    else
        selecao_.CriaRegiaoTempBmp8(alfa, banda, tolerancia);
    auto pinta = [this](auto& plane) {
        plane.SaveState();
        plane.State.Brush = BrushStyle::Solid;
        plane.State.BrushColour = plane.State.PenColour;
        selecao_.PintaRegiao(plane);
        plane.RestoreState();
    };
    // Only a non-empty wand region paints; otherwise the result stays an empty rectangle.
    if (selecao_.RetornaRegiao() && !selecao_.RetornaRegiao()->isEmpty()) {
        if (canais.EditarRGB)
            pinta(cor);
        if (canais.EditarAlfa)
            pinta(alfa);
        resultado = selecao_.RetanguloSelecionado();
    }
    // The temporary region is dropped whether or not anything was painted.
    selecao_.ExcluiRegiao();
    if (alvo == tbSelecao) {
        // The wand placed the handles on its own region: back on the selection's box.
        selecao_.RestauraRegiao();
        selecao_.CriaIcones();
    }
    return resultado;
}

// ---- text ----

void TEdPenas::AjustaFonte(const TInfoFerramentaTexto& t)
{
    QFont f(QString::fromStdString(t.NomeFonte));
    // A size of zero or less falls back to 10 points.
    f.setPointSize(t.Tamanho > 0 ? t.Tamanho : 10);
    f.setBold(t.Negrito != 0);
    f.setItalic(t.Italico != 0);
    // Whole glyph pixels: a glyph's pixel is the pen colour or left alone, as the text's
    // region is made of exactly those pixels.
    f.setStyleStrategy(QFont::NoAntialias);
    Fonte = f;
}

TFerramenta TEdPenas::Alinhamento() const { return ferra_.Texto.SubTipo; }

bool TEdPenas::TimerLigado() const { return timer_->isActive(); }

// Starting does not show the cursor; stopping hides it and notifies only when it was visible.
void TEdPenas::AjustaCursorAtivo(bool ligado)
{
    if (ligado) {
        timer_->start();
        return;
    }
    timer_->stop();
    if (CursorVisivel) {
        CursorVisivel = false;
        if (OnCursor)
            OnCursor();
    }
}

// Restarting the timer restarts its interval, so the cursor stays visible a full period after it
// is forced on; nothing happens while blinking is off.
void TEdPenas::MostraCursorJa()
{
    if (!timer_->isActive())
        return;
    timer_->start();
    CursorVisivel = true;
    if (OnCursor)
        OnCursor();
}

void TEdPenas::SobreTempoTexto()
{
    CursorVisivel = !CursorVisivel;
    if (OnCursor)
        OnCursor();
}

int32_t TEdPenas::AlturaTexto() const { return QFontMetrics(Fonte).height(); }

int32_t TEdPenas::LarguraTexto(int32_t caracteres) const
{
    return QFontMetrics(Fonte).horizontalAdvance(Texto.left(caracteres));
}

std::array<int32_t, 4> TEdPenas::LinhaCursorNa(const ViewLayout& v) const
{
    // Maps the text start into view coordinates as (n - PosicaoDesenho) x Escala + PosicaoImagem.
    // Example: Escala 2, start (10, 20), PosicaoDesenho (0, 0), PosicaoImagem (5, 5), H = 12 gives
    // x0 = 25, y0 = 45. The line then runs from 33 to 57.
    const int32_t H = AlturaTexto();
    const double e = v.Escala;
    auto escala = [e](int64_t n) { return RoundHalfEven(double(n) * e); };
    const int32_t x0 = escala(int64_t(InicioTexto.X) - v.PosicaoDesenho.X) + v.PosicaoImagem.X;
    const int32_t y0 = escala(int64_t(InicioTexto.Y) - v.PosicaoDesenho.Y) + v.PosicaoImagem.Y;
    const TFerramenta alinha = Alinhamento();
    int32_t x = x0;
    // Left-aligned text moves the cursor by the width before it, less one pixel, and centred text
    // by half of that. Right-aligned text keeps it at the start, where the text ends.
    if (IndiceCursor > 0 && !Texto.isEmpty()) {
        const int32_t W = LarguraTexto(IndiceCursor);
        if (alinha == tfTextEsq)
            x = x0 + escala(W - 1);
        else if (alinha == tfTextCen)
            x = x0 + escala(W - 1) / 2;
    }
    const int32_t topo = y0 - escala(H) / 2;
    return {x, topo, x, topo + escala(H)};
}

void TEdPenas::AjustaPosicaoCursor(int32_t indice, const ViewLayout& v)
{
    // The visible cursor is hidden first, so the old line is redrawn away before it moves.
    if (CursorVisivel) {
        CursorVisivel = false;
        if (OnCursor)
            OnCursor();
    }
    IndiceCursor = indice;
    LinhaCursor = LinhaCursorNa(v);
    const int32_t H = AlturaTexto();
    const TFerramenta alinha = Alinhamento();
    const int32_t largura = LarguraTexto(int32_t(Texto.size()));
    // The box is vertically centred on the start point, with the extra row of an odd height below:
    // H = 13 spans y-6 to y+7.
    TRect r{InicioTexto.X, InicioTexto.Y - H / 2, InicioTexto.X + largura, InicioTexto.Y + H - H / 2};
    const int32_t recuo = alinha == tfTextDir ? largura : alinha == tfTextCen ? largura / 2 : 0;
    r.Left -= recuo;
    r.Right -= recuo;
    RetanguloTexto = r;
}

void TEdPenas::AjustaTexto(const QString& texto, int32_t indice, const ViewLayout& v)
{
    // The text is cut to kMaxTexto characters and the cursor index clamped into it before the
    // position is worked out.
    Texto = texto.left(kMaxTexto);
    AjustaPosicaoCursor(std::clamp(indice, 0, int32_t(Texto.size())), v);
}

Plane8 TEdPenas::MascaraTexto(int32_t w, int32_t h, int32_t x) const
{
    Plane8 m;
    // Non-positive sizes or a failed allocation return an empty plane.
    if (w <= 0 || h <= 0 || !m.Create(w, h).ok)
        return m;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter pt(&img);
        pt.setFont(Fonte);
        pt.setPen(Qt::white);
        // The baseline sits at the ascent, so glyph tops start at row 0; x shifts the text right
        // inside the mask.
        pt.drawText(x, QFontMetrics(Fonte).ascent(), Texto);
    }
    for (int32_t y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uint8_t* d = m.Row(y);
        for (int32_t i = 0; i < w; ++i)
            d[i] = qGreen(s[i]) >= 128 ? 255 : 0;
    }
    return m;
}

TRect TEdPenas::RetanguloComMargem() const
{
    const TRect& r = RetanguloTexto;
    const int32_t h = r.Bottom - r.Top;
    // A quarter of the height is added on the left and half on the right for overhanging glyphs: h
    // = 20 adds 5 and 10.
    return {r.Left - RoundHalfEven(h * 0.25), r.Top, r.Right + RoundHalfEven(h * 0.5), r.Bottom};
}

template <typename T>
void TEdPenas::Escreve(RasterPlane<T>& p, T cor) const
{
    if (Texto.isEmpty())
        return;
    // Drawn with the same overhang margin as the final text, so the preview shows what
    // the text will be.
    const TRect m = RetanguloComMargem();
    // The text is drawn at the same distance from the margin's left edge as in EscreveFinal, so
    // the preview matches the final.
    const int32_t deslocamento = RetanguloTexto.Left - m.Left;
    const Plane8 mascara = MascaraTexto(m.Right - m.Left, m.Bottom - m.Top, deslocamento);
    p.SaveState();
    p.State.PenColour = cor;
    p.State.Mode = PenMode::Copy;
    ApplyMask(p, mascara.Bytes(), mascara.Width(), mascara.Height(), mascara.Width(), m.Left, m.Top);
    p.RestoreState();
}

Region TEdPenas::CriaRegiaoTexto(TPoint& P, int32_t& deslocamento) const
{
    P = {};
    deslocamento = 0;
    // Empty text gives no region, with P and deslocamento left at zero.
    if (Texto.isEmpty())
        return std::nullopt;
    const int32_t h = RetanguloTexto.Bottom - RetanguloTexto.Top;
    const int32_t W = RetanguloTexto.Right - RetanguloTexto.Left + RoundHalfEven(h * 0.5);
    deslocamento = RoundHalfEven(h * 0.25);
    const Plane8 m = MascaraTexto(W, h, deslocamento);
    // The mask's last column is left out.
    std::vector<RasterRect> runs;
    RasterRect caixa{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    ScanRuns<uint8_t>(m, 255, W - 1, m.Height(), runs, caixa);
    const QRegion r = BuildRegion(std::move(runs));
    if (r.isEmpty())
        return std::nullopt;
    // P is the glyph box's corner in mask coordinates; EscreveFinal crops from it.
    P = {caixa.Left, caixa.Top};
    return r.translated(RetanguloTexto.Left, RetanguloTexto.Top);
}

template <typename T>
void TEdPenas::EscreveFinal(const RasterPlane<T>& origem, RasterPlane<T>& destino, int32_t deslocamento, TPoint P,
                            T cor) const
{
    if (Texto.isEmpty())
        return;
    const TRect& r = RetanguloTexto;
    const int32_t h = r.Bottom - r.Top;
    const int32_t W = r.Right - r.Left + RoundHalfEven(h * 0.5);
    RasterPlane<T> trabalho;
    if (!trabalho.Create(W, h).ok)
        return;
    // Pixels not covered by the source keep the brush colour.
    trabalho.Fill(T(origem.State.BrushColour));
    // The work plane takes the source under the text rectangle widened by the margins, then the
    // glyphs are stamped on it in the pen colour.
    CopyRect(origem, {r.Left - deslocamento, r.Top, r.Left - deslocamento + W, r.Bottom}, trabalho, 0, 0);
    const Plane8 m = MascaraTexto(W, h, deslocamento);
    trabalho.State.PenColour = cor;
    trabalho.State.Mode = PenMode::Copy;
    ApplyMask(trabalho, m.Bytes(), W, h, W, 0, 0);
    // The destination holds the region's box, from its corner P in the mask.
    int32_t x1 = 0, y1 = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < W - 1; ++x)
            if (m.Row(y)[x]) {
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
    if (!destino.Create(std::max(x1 - P.X, 0), std::max(y1 - P.Y, 0))) {
        destino.Clear();
        return;
    }
    CopyRect(trabalho, {P.X, P.Y, x1, y1}, destino, 0, 0);
}

// Explicit instantiations for colour planes (uint32_t) and alpha planes (uint8_t), since the
// templates are defined only in this file.
#define TINTORA_PENAS_INSTANTIATE(T)                                                                       \
    template void TEdPenas::DesenhaFigura(RasterPlane<T>&, TPoint, TPoint);                                \
    template void TEdPenas::DesenhaPixel(RasterPlane<T>&, int32_t, int32_t);                               \
    template void TEdPenas::DesenhaPixels(RasterPlane<T>&, int32_t, int32_t);                              \
    template void TEdPenas::DesenhaBrush(RasterPlane<T>&, int32_t, int32_t);                               \
    template void TEdPenas::DesenhaBrushTraco(RasterPlane<T>&, TPoint, TPoint);                             \
    template void TEdPenas::DesenhaPixelReplace(RasterPlane<T>&, int32_t, int32_t);                        \
    template void TEdPenas::DesenhaLinhaReplace(RasterPlane<T>&, TPoint, TPoint);                          \
    template void TEdPenas::Escreve(RasterPlane<T>&, T) const;                                             \
    template void TEdPenas::EscreveFinal(const RasterPlane<T>&, RasterPlane<T>&, int32_t, TPoint, T) const;

TINTORA_PENAS_INSTANTIATE(uint32_t)
TINTORA_PENAS_INSTANTIATE(uint8_t)
