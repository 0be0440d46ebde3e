// The drawing area's display: the display image built from the composed image (whole, or
// only the part the mapped pixels show), and its way to the screen with the outline, the
// bands and the caret over it.

#include "editor/ui/Eg_area.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The display's fill: the Windows colour 0x00FFFF (red and green: yellow) as a pixel value.
const uint32_t kFundoTela = RetornaRGB(0x00FFFF);

// The display image shows the colour picture: the colour channel is shown, or there is no
// alpha picture to show.
bool MostraCor(TCanaisPintura canais, const SelectionMover& s) { return canais.MostrarRGB || !s.TemAlfa(); }

// Zoomed out: the size the visible part `a` of the drawing is stretched to.
TPoint Reduzida(const ViewLayout& vista, const TRect& a)
{
    const TPoint img = vista.TamanhoImagem;
    const int32_t fw = a.Right - a.Left, fh = a.Bottom - a.Top;
    const bool inteira = fw == vista.AreaComZoom.X && fh == vista.AreaComZoom.Y;
    return {inteira ? img.X : std::min(img.X, RoundHalfEven(double(fw) * double(vista.Escala))),
            inteira ? img.Y : std::min(img.Y, RoundHalfEven(double(fh) * double(vista.Escala)))};
}

// The text caret over the display image on its way to the screen.
void PintaCaret(const EditorEngine* m, const ViewLayout& vista, Plane32& sobre)
{
    if (!m || !m->EdPenas.Digitando || !m->EdPenas.CursorVisivel)
        return;
    const std::array<int32_t, 4> l = m->EdPenas.LinhaCursorNa(vista);
    const int32_t x = l[0] - vista.PosicaoImagem.X;
    for (int32_t y = l[1]; y < l[3]; ++y)
        sobre.Put(x, y - vista.PosicaoImagem.Y, 0, PenMode::Copy);
}

}  // namespace

namespace {

// Zoomed out, image column i shows source column (2i + 1) x n div 2m of the n source
// columns stretched to m: the first column that shows source column c or one after it.
int32_t PrimeiraQueMostra(int64_t c, int64_t n, int64_t m)
{
    if (c <= 0)
        return 0;
    const int64_t k = (2 * m * c + n - 1) / n;  // (2i + 1) n >= 2 m c
    return int32_t(std::min<int64_t>(k / 2, m));
}

// Builds the part of the display image that shows the mapped pixels; the part built.
QRect DisplayParte(const EditorEngine& m, const ViewLayout& vista, bool cor, Plane32& tela, QRect mapeado)
{
    // The same pixels as the whole build: zoomed in, image pixel (x, y) shows composite
    // pixel (left + x div step, top + y div step) of the visible part; zoomed out, the
    // stretch's sample of it.
    const TGerenciaBitmaps& b = m.EdBmp;
    const TRect a = vista.AreaFonte();
    const int32_t passo = vista.FatorZoom;
    const int32_t l = std::max(mapeado.left(), a.Left), t = std::max(mapeado.top(), a.Top);
    const int32_t r = std::min(mapeado.right() + 1, a.Right), bo = std::min(mapeado.bottom() + 1, a.Bottom);
    if (r <= l || bo <= t)
        return {};
    if (passo < 1) {
        const int64_t fw = a.Right - a.Left, fh = a.Bottom - a.Top;
        const TPoint d = Reduzida(vista, a);
        const int32_t x0 = PrimeiraQueMostra(l - a.Left, fw, d.X), x1 = PrimeiraQueMostra(r - a.Left, fw, d.X);
        const int32_t y0 = PrimeiraQueMostra(t - a.Top, fh, d.Y), y1 = PrimeiraQueMostra(bo - a.Top, fh, d.Y);
        if (x1 <= x0 || y1 <= y0 || x1 > tela.Width() || y1 > tela.Height())
            return {};
        std::vector<int32_t> colunas(size_t(x1 - x0));
        for (int32_t x = x0; x < x1; ++x)
            colunas[size_t(x - x0)] = a.Left + int32_t(((2 * int64_t(x) + 1) * fw) / (2 * int64_t(d.X)));
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t sy = a.Top + int32_t(((2 * int64_t(y) + 1) * fh) / (2 * int64_t(d.Y)));
            uint32_t* dst = tela.Row(y) + x0;
            if (cor) {
                const uint32_t* s = b.BmpImagem.Row(sy);
                for (size_t k = 0; k < colunas.size(); ++k)
                    dst[k] = s[colunas[k]];
            } else {
                const uint8_t* s = b.BmpImagemAlfa.Row(sy);
                for (size_t k = 0; k < colunas.size(); ++k)
                    dst[k] = uint32_t(s[colunas[k]]) * 0x010101u;
            }
        }
        return QRect(x0, y0, x1 - x0, y1 - y0);
    }
    const int32_t x0 = (l - a.Left) * passo, y0 = (t - a.Top) * passo;
    const int32_t x1 = std::min((r - a.Left) * passo, tela.Width());
    const int32_t y1 = std::min((bo - a.Top) * passo, tela.Height());
    if (x1 <= x0 || y1 <= y0)
        return {};
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t sy = a.Top + y / passo;
        uint32_t* d = tela.Row(y);
        if (cor) {
            const uint32_t* s = b.BmpImagem.Row(sy) + a.Left;
            for (int32_t x = x0; x < x1; ++x)
                d[x] = s[x / passo];
        } else {
            const uint8_t* s = b.BmpImagemAlfa.Row(sy) + a.Left;
            for (int32_t x = x0; x < x1; ++x)
                d[x] = uint32_t(s[x / passo]) * 0x010101u;
        }
    }
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

void TCanvasScrollBox::Display()
{
    const TGerenciaBitmaps& b = motor_->EdBmp;
    const TPoint img = vista_.TamanhoImagem;
    const int32_t passo = vista_.FatorZoom;
    const TRect a = vista_.AreaFonte();
    const TEdSelecao& sel = motor_->EdSelecao;
    const bool cor = MostraCor(canais_, selecao_);
    const ChaveTela chave{img, a, passo, cor, passo >= 2 && ViewLayout::MostraGrade(passo, MostrarGrade),
                          sel.RetornaRegiao() && sel.TipoIcone != tiNulo && sel.MIcones};
    // The view is as it was and the image holds no grid or handles: only the mapped pixels
    // of the composite changed, so only their part of the image is built again.
    if (planos_.Chave == chave && !chave.grade && !chave.icones && motor_->EdMapa.TemRegiao()) {
        for (const QRect& r : motor_->EdMapa.Regiao()) {
            const QRect parte = DisplayParte(*motor_, vista_, cor, planos_.Tela, r);
            if (parte.isEmpty())
                continue;
            if (!planos_.SobreSuja)
                planos_.SobreParte += parte;
            viewport()->update(parte.translated(vista_.PosicaoImagem.X, vista_.PosicaoImagem.Y));
        }
        return;
    }
    // The visible part of the shown composite, cut at the drawing's edges, as colour pixels
    // (the alpha channel as grey, white opaque, through a copy of its own). A display image
    // of the same size is used again.
    const int32_t fw = a.Right - a.Left, fh = a.Bottom - a.Top;
    const TPoint lado{std::max(img.X, 0), std::max(img.Y, 0)};
    const bool telaFeita = planos_.Tela.Width() == lado.X && planos_.Tela.Height() == lado.Y;
    const bool fonteFeita = cor || (planos_.Fonte.Width() == fw && planos_.Fonte.Height() == fh);
    if ((!telaFeita && !planos_.Tela.Create(lado.X, lado.Y)) || (!fonteFeita && !planos_.Fonte.Create(fw, fh))) {
        // Without memory for the display images the view shows nothing; the next display
        // tries again.
        planos_.Chave.reset();
        planos_.Tela.Clear();
        planos_.Fonte.Clear();
        MarcaSobreposicao();
        return;
    }
    if (cor)
        planos_.Fonte.Clear();
    planos_.Chave = chave;
    // Zoomed in, the display image is black beyond the stretched pixels.
    planos_.Tela.Fill(passo >= 2 ? 0 : kFundoTela);
    const Plane32* fonte = &b.BmpImagem;
    RasterRect caixa{a.Left, a.Top, a.Right, a.Bottom};
    if (!cor) {
        for (int32_t y = 0; y < fh; ++y) {
            uint32_t* d = planos_.Fonte.Row(y);
            const uint8_t* s = b.BmpImagemAlfa.Row(a.Top + y) + a.Left;
            for (int32_t x = 0; x < fw; ++x)
                d[x] = uint32_t(s[x]) * 0x010101u;
        }
        fonte = &planos_.Fonte;
        caixa = {0, 0, fw, fh};
    }
    if (passo == 1) {
        CopyRect(*fonte, caixa, planos_.Tela, 0, 0);
    } else if (passo >= 2) {
        StretchNearest(*fonte, caixa, planos_.Tela, {0, 0, passo * fw, passo * fh});
        if (ViewLayout::MostraGrade(passo, MostrarGrade)) {
            planos_.Tela.SaveState();
            planos_.Tela.State = {};
            planos_.Tela.State.PenColour = 0;
            for (int32_t i = 0; i <= vista_.AreaComZoom.X + 1; ++i)
                DrawLine(planos_.Tela, i * passo, 0, i * passo, img.Y);
            for (int32_t j = 0; j <= vista_.AreaComZoom.Y + 1; ++j)
                DrawLine(planos_.Tela, 0, j * passo, img.X, j * passo);
            planos_.Tela.RestoreState();
        }
    } else {
        const TPoint d = Reduzida(vista_, a);
        StretchNearest(*fonte, caixa, planos_.Tela, {0, 0, d.X, d.Y});
    }
    // The handles belong to the display image; the outline only to what is put on screen.
    motor_->EdSelecao.MostraIcones(planos_.Tela);
    MarcaSobreposicao();
}



void TCanvasScrollBox::MarcaSobreposicao()
{
    planos_.SobreSuja = true;
    planos_.SobreParte = QRegion();
    viewport()->update();
}

bool TemSobreposicao(const EditorEngine* m)
{
    if (m) {
        const TEdSelecao& s = m->EdSelecao;
        for (const Region* r : {&s.RegiaoFormatada, &s.RegiaoTempFormatada, &s.RegiaoZoomFormatada,
                                &s.RegiaoVarinhaFormatada})
            if (*r && !(*r)->isEmpty())
                return true;
        if (s.LinhasVisiveis || (m->EdPenas.Digitando && m->EdPenas.CursorVisivel))
            return true;
    }
    return false;
}

namespace {

// The display's pixels as the screen takes them (the fourth byte opaque).
void ParaTela(const Plane32& de, QImage& para, QRect r)
{
    for (int32_t y = r.top(); y <= r.bottom(); ++y) {
        const uint32_t* s = de.Row(y);
        auto* d = reinterpret_cast<uint32_t*>(para.scanLine(y));
        for (int32_t x = r.left(); x <= r.right(); ++x)
            d[x] = s[x] | 0xFF000000u;
    }
}

}  // namespace

const Plane32& TCanvasScrollBox::Sobreposicao()
{
    TPlanosTela& p = planos_;
    const QRect tudo(0, 0, p.Tela.Width(), p.Tela.Height());
    if (!p.SobreSuja) {
        if (p.SobreParte.isEmpty())
            return p.Sobre;
        // Only parts changed and nothing is drawn over them: those parts alone.
        if (p.Sobre.Width() == p.Tela.Width() && p.Sobre.Height() == p.Tela.Height() && p.Imagem.size() == tudo.size() &&
            !p.SobreDesenhada && !TemSobreposicao(motor_)) {
            for (const QRect& r : p.SobreParte & tudo) {
                CopyRect(p.Tela, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, p.Sobre, r.left(), r.top());
                ParaTela(p.Sobre, p.Imagem, r);
            }
            p.SobreParte = QRegion();
            return p.Sobre;
        }
    }
    p.SobreSuja = false;
    p.SobreParte = QRegion();
    p.Sobre = p.Tela;
    p.SobreDesenhada = TemSobreposicao(motor_);
    if (motor_)
        motor_->EdSelecao.PintaSobreposicao(p.Sobre, vista_.PosicaoImagem);
    PintaCaret(motor_, vista_, p.Sobre);
    if (p.Imagem.width() != p.Sobre.Width() || p.Imagem.height() != p.Sobre.Height())
        p.Imagem = QImage(p.Sobre.Width(), p.Sobre.Height(), QImage::Format_RGB32);
    ParaTela(p.Sobre, p.Imagem, tudo);
    return p.Sobre;
}

void TCanvasScrollBox::paintEvent(QPaintEvent* e)
{
    if (!Apresentar || !motor_)
        return;
    Sobreposicao();
    if (planos_.Imagem.isNull())
        return;
    // Only what the screen asks for is drawn.
    QPainter p(viewport());
    const QPoint em(vista_.PosicaoImagem.X, vista_.PosicaoImagem.Y);
    const QRect imagem(em, planos_.Imagem.size());
    for (const QRect& r : e->region() & imagem)
        p.drawImage(r.topLeft(), planos_.Imagem, r.translated(-em));
}

