#pragma once
// The paint editor's selection: the selected pixels as a region in drawing coordinates,
// its display copy in window coordinates (scaled by the zoom, moved by the scroll), the
// selection in progress (a dragged rectangle, a clicked polygon, the magic wand's
// result) and how it joins the selection, the rubber bands of the zoom tool and the wand,
// the stretch handles, the animated outline, and regions made from bitmaps.
//
// "No selection" and "an empty selection" differ (Region is an optional QRegion); every
// operation on no region is a defined no-op.
//
// Nothing here draws on a window. The drawing area paints the overlay (outline, rubber
// band lines, handles) into its picture from this object's state with the raster core,
// and is asked to repaint through OnApaga (an area whose overlay must go) and OnMostra
// (the overlay changed). The outline's 100 ms tick runs on a QTimer while an event loop
// exists; tests call SobreTempo directly.
//
// The 200,000-rectangle gate guards what this object builds for showing (display
// copies) and from pixels (the wand, CriaRegiaoApartirBitmap): beyond it the region is
// not built and "The selection area is too complex to be shown." is shown, once per
// change of the region for display copies (never again from a repaint of the same
// region: moving, stretching, a repaint or a drop and restore of the same region say
// nothing). OnQuantRects is told every count that passes the gate. Copies of an existing
// selection (save, restore, assign, stretch, flip, undo) are never refused.

#include "editor/engine/Eg_tipos.h"
#include "platform/Numbers.h"
#include "platform/Raster.h"
#include "platform/RegionData.h"

#include <QRegion>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TEdSelecao;

using TNotifyQuantRects = std::function<void(TEdSelecao* Sender, int32_t QuantRects)>;

class TEdSelecao {
public:
    static constexpr int32_t kMaxRetangulos = 200000;
    static constexpr int32_t kMaxPontos = 9999;
    static constexpr const char* kMensagemComplexa = "The selection area is too complex to be shown.";
    // How a new region joins the selection.
    enum TCombinacao : uint8_t { rcOr, rcAnd, rcDiff, rcXor };

    TEdSelecao();
    ~TEdSelecao();
    TEdSelecao(const TEdSelecao&) = delete;
    TEdSelecao& operator=(const TEdSelecao&) = delete;

    // ---- Hooks ----
    TNotifyQuantRects OnQuantRects;
    // Shows an error message with an OK button (the editor binds the message service).
    std::function<void(const std::string& texto)> OnMensagem;
    // The overlay inside this window area is stale: repaint it now.
    std::function<void(const QRegion& area)> OnApaga;
    // The overlay changed: paint it (outline, bands, lines, handles).
    std::function<void()> OnMostra;

    // ---- Settings ----
    void FixaLimites(TRect r) { Limites = r; }
    void FixaPosicaoDesenho(TPoint p) { PosicaoDesenho = p; }
    void FixaPosicaoImagem(TPoint p) { PosicaoImagem = p; }
    void FixaZoom(float z) { Zoom = z; }
    void FixaTipoSelecao(TSelecao t);
    void FixaMZoom(bool b) { MZoom = b; }

    // ---- Points and rectangles (drawing coordinates) ----
    TPoint ValidaPonto(TPoint p) const;
    TRect ValidaRetangulo(TRect r) const;
    // Both refuse (false) what would take the polygon past kMaxPontos points.
    bool AdicionaPonto(TPoint p);
    bool AdicionaPontosRect(TRect r, bool valida);
    void EliminaPontos() { Pontos.clear(); }
    int32_t RetornaQuantidadePontos() const { return int32_t(Pontos.size()); }

    // ---- The selection in progress ----
    void CriaRegiaoTemp();
    void AlteraRegiaoTemp();
    void AdicionaRegiaoTemp();
    void ExcluiRegiaoTemp();
    // The polygon's rubber band to the pointer (drawing coordinates).
    void DesenhaLinhas(TPoint ponteiro);
    void ApagaLinhas();

    // ---- Rubber bands of the zoom tool and the wand ----
    void CriaRegiaoZoom(TRect r);
    void AlteraRegiaoZoom(TRect r);
    void ExcluiRegiaoZoom();
    void CriaRegiaoVarinha(TRect r);
    void AlteraRegiaoVarinha(TRect r);
    void ExcluiRegiaoVarinha();

    // ---- The selection ----
    const Region& RetornaRegiao() const { return Regiao; }
    Region RetornaRegiaoComValores() const { return Regiao; }
    void AssinalaRegiao(const Region& r);
    void SalvaRegiao() { RegiaoSalva = Regiao; }
    void RestauraRegiao();
    void ExcluiRegiao();
    void InverteRegiao(TRect r);
    bool Dentro(int32_t x, int32_t y) const { return Regiao && Regiao->contains(QPoint(x, y)); }
    TRect RetanguloSelecionado() const;
    int32_t RetornaQuantidade();
    // Fills the selection on a plane with its brush in its pen mode.
    template <typename T>
    void PintaRegiao(RasterPlane<T>& p) const
    {
        if (Regiao)
            FillRegion(p, *Regiao);
    }
    void RecriaRegioes();
    static void CopiaRegiao(const Region& origem, Region& destino)
    {
        if (origem)
            destino = origem;
    }
    void DeletaRegiao(Region& r, bool apaga);
    // A display copy of any region, through the gate (the message shows every time).
    void CriaRegiaoFormatada(const Region& origem, Region& destino);
    void MostraMensagemErroSelecao();

    // Drawing to window coordinates, and drawing to image coordinates.
    TPoint ParaJanela(TPoint p) const;
    int32_t ParaImagem(int32_t c, int32_t posicao) const;

    // ---- Regions from pixels ----
    // The magic wand over the band (all four edges inclusive) with the tolerance; the
    // result joins the selection by the combine mode.
    void CriaRegiaoTempBmp32(const Plane32& bmp, TRect banda, uint8_t tolerancia);
    void CriaRegiaoTempBmp8(const Plane8& bmp, TRect banda, uint8_t tolerancia);
    // The region of the 0-valued pixels (on a colour plane: black), or none. A region of
    // more rectangles than the gate takes is refused: the user is told, unless `recusada`
    // is given, which then says so (the caller fails with kMensagemComplexa).
    void CriaRegiaoApartirBitmap(const Plane8& bmp, Region& r, bool* recusada = nullptr);
    void CriaRegiaoApartirBitmap(const Plane32& bmp, Region& r, bool* recusada = nullptr);

    // ---- The animated outline ----
    // Row r of pattern fase (1 to 8): bit i set makes pixel x = i black.
    static uint8_t PadraoLinha(int fase, int r);
    void FixaAtivada(bool b);
    bool RetornaAtivada() const { return Ativada; }
    bool TimerLigado() const { return timerLigado_; }
    void SobreTempo();
    void MostraRegioes();
    void ApagaRegiao(const Region& r);
    void AjustaRegiaoClip(TRect r) { RegiaoClip = QRegion(ToQRect({r.Left, r.Top, r.Right, r.Bottom})); }
    // The outline's mask of a display region over the window box `clip`: 255 where the
    // outline lies, 0 elsewhere. The mask is resized only when the box's size changes.
    static void MascaraContorno(const QRegion& regiao, RasterRect clip, Plane8& mascara);
    // Paints the overlay into `alvo`, whose pixel (0, 0) is window pixel (origem): the
    // outline of the four display regions in the current pattern (within RegiaoClip, when
    // set) and the polygon's rubber band.
    void PintaSobreposicao(Plane32& alvo, TPoint origem);

    // ---- Handles ----
    void CriaIcones();
    void FixaMIcones(bool b);
    void FixaTipoIcone(TIcone t) { TipoIcone = t; }
    // Draws the handles into the display picture (image coordinates).
    void MostraIcones(Plane32& display) const;
    // 0 outside, 10 inside, 11 to 18 on a handle (see the drawing area's cursor table).
    int32_t RetornaTipoCursor(TPoint desenho, TPoint imagem) const;

    // ---- Reshaping ----
    void MoveAreas(TPoint de, TPoint para);
    void EsticaRegiao(TRect alvo);
    void Flip(bool horizontal, bool vertical);

    // ---- State (read by the drawing area and the tests) ----
    TCombinacao ModoCombinacao = rcOr;
    TSelecao TipoSelecao = tsIgual;
    float Zoom = 1.0f;
    TPoint PosicaoDesenho, PosicaoImagem;
    TRect Limites;
    bool MBordas = false, MIcones = false, MZoom = false, RestaurarIcones = false;
    int32_t Quantidade = 0;
    TIcone TipoIcone = tiNulo;
    std::array<TPoint, 9> PontosIcones{};
    std::array<TRect, 9> RetangulosIcones{};
    std::array<TPoint, 5> PontosBordas{};
    std::array<TRect, 5> RetangulosBordas{};
    std::vector<TPoint> Pontos, PontosFormatados;
    TPoint PontoAtual;
    bool LinhasVisiveis = false;
    uint8_t Fase = 1;
    bool Ativada = false, EmSobreTempo = false;
    // 8 x 8 patterns, index 1 to 8: 0 black, 255 white.
    std::array<Plane8, 9> Brushes;

    Region Regiao, RegiaoFormatada;
    Region RegiaoTemp, RegiaoTempFormatada;
    Region RegiaoZoom, RegiaoZoomFormatada;
    Region RegiaoVarinha, RegiaoVarinhaFormatada;
    Region RegiaoClip, RegiaoSalva;

private:
    enum Fonte { fRegiao, fTemp, fZoom, fVarinha, fFontes };
    bool Portao(size_t quantos, bool* avisado);
    void Formata(Fonte f);
    Region& FonteDe(Fonte f);
    Region& FormatadaDe(Fonte f);
    // After a source changed: its message may show again unless it is the region whose
    // display was refused last.
    void Mudou(Fonte f);
    void FixaBanda(Fonte f, TRect r, bool apaga);
    void ExcluiBanda(Fonte f);
    template <typename T, typename F>
    void Varinha(const RasterPlane<T>& bmp, TRect banda, F dentro);
    template <typename T>
    void RegiaoDeBitmap(const RasterPlane<T>& bmp, Region& r, bool* recusada);
    void LigaTimer(bool b);

    std::array<bool, fFontes> avisado_{};
    std::array<Region, fFontes> recusada_;
    bool timerLigado_ = false;
    std::unique_ptr<QTimer> timer_;
    Plane8 mascara_, mascaraVarinha_;
};
