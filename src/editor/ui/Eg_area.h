#pragma once
// The paint editor's drawing area: a scroll area whose viewport shows one display image of
// the drawing at the current zoom. The layout arithmetic lives in ViewLayout; here the
// redisplay composes the drawing into the composed image under the change map (and the
// floating pixels under the selection region), writes the changed pixels back to the
// textures when asked, and turns the composed image into the display image with the raster
// core. Mouse events of the display image become tool steps (press, move, release).
//
// The selection lives in the engine's TEdSelecao. The handles are drawn into the display
// image; the animated outline and the rubber bands are drawn over it only on the way to
// the screen (Sobreposicao), so every redisplay removes them and each tick of the
// outline's timer draws them again in the next pattern. The timer runs only while a
// selection exists.
//
// The area works on the editor engine the window hands it for one editing run; between
// runs it has none and shows nothing.

#include "editor/engine/AreaDispatch.h"
#include "editor/engine/EditorCommand.h"
#include "editor/engine/EditorEngine.h"
#include "editor/engine/RubberBand.h"
#include "editor/engine/SelectionMover.h"
#include "editor/engine/ViewLayout.h"
#include "editor/ui/Eg_clip.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class TBitmapOriginal;
class TEdBC;
class TEdLuz;
class TEdRodape;
struct TImagem32;

class TCanvasScrollBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TCanvasScrollBox(QWidget* parent = nullptr);
    ~TCanvasScrollBox() override;

    // The engine and footer of this editing run (null when none).
    void FixaMotor(EditorEngine* motor, TEdRodape* rodape);
    EditorEngine* Motor() const { return motor_; }

    // The display may be rebuilt; while false, paint, resize and redisplay leave it alone.
    bool Apresentar = false;
    // Grid lines at zoom steps 2 to 15.
    bool MostrarGrade = false;
    // The colour around the image: a Windows colour value, or a system colour code.
    void FixaCor(uint32_t corFundoArea);

    // Zoom.
    const ViewLayout& Vista() const { return vista_; }
    int32_t FatorZoom() const { return vista_.FatorZoom; }
    void FixaFatorZoom(int32_t n);
    void IncFatorZoom();
    void DecFatorZoom();
    bool PodeZoomIn() const { return vista_.PodeZoomIn; }
    bool PodeZoomOut() const { return vista_.PodeZoomOut; }
    bool PodeActualSize() const { return vista_.PodeActualSize; }
    // Heard after every change of the zoom step (the window adjusts its menu and tool bars).
    std::function<void()> AoMudarZoom;

    // Channels.
    bool EditarRGB() const { return canais_.EditarRGB; }
    bool EditarAlfa() const { return canais_.EditarAlfa; }
    bool MostrarRGB() const { return canais_.MostrarRGB; }
    void SetEditarRGB(bool v);
    void SetEditarAlfa(bool v);
    void SetMostrarRGB(bool v);

    // The redisplay: layout (Recalcula), composition and display, then the write-back
    // (Transfere). RecriaRegioes rebuilds the selection's display copies when it has any.
    void ApresentaDesenho(bool recalcula, bool transfere, bool recriaRegioes);
    void AreaPaint();
    void AreaResize();
    void AjustaPosicaoImagem();
    void AjustaPosicaoDesenho(bool horizontal, bool vertical);
    void MoveDesenhoParaImagem();
    // Mouse position in image coordinates to drawing coordinates, and the footer.
    void CalculaMostraPosicaoCursor(int32_t X, int32_t Y);
    // Marks the whole drawing changed and redisplays with write-back.
    void AtualizaImagens();

    // The display image: exactly the pixels put on the screen at PosicaoImagem.
    const Plane32& Tela() const { return planos_.Tela; }

    // The taken selection of the engine's TEdSelecao: its count and bounding box in drawing
    // coordinates.
    int32_t QuantidadeSelecao() const { return selecao_.Quantidade(); }
    TRect RetanguloSelecao() const { return selecao_.Retangulo(); }
    bool HasSelection() const { return selecao_.Existe(); }
    // The floating pixels' own state and operations.
    SelectionMover& Flutuante() { return selecao_; }
    // Makes the region the selection as it stands (the floating pixels are not lifted; an
    // empty or absent region: no selection).
    void AssinalaSelecao(const std::optional<QRegion>& regiao);
    void IniciaVariaveis();
    // Drops the selection: Commit copies the composed image over the drawing in the edited
    // channels; Empty empties the floating and stretch pairs.
    void RetiraSelecoes(bool commit, bool undo, bool writeBack, bool empty);
    // The selection tools' sub-tool (1 plain, 2 stretch handles, 3 rotate), as the tool
    // bar sets it: with a selection, 2 and 3 show their handles.
    void FixaSubTipoSelec(int32_t n);
    // The lifted pixels also stay in the drawing (the editor's Make Float setting).
    bool TornarFlutuante = false;

    // The item's command can act now: the window offers the item.
    bool Offers(EditorItem item);
    // A command carried out by the runner, under the hourglass when asked (the menus'
    // commands below, and the window's own, such as Make Float).
    CommandRunner::Ended Roda(std::unique_ptr<EditorCommand> c, bool ampulheta);

    // Commands of the Edit and Select menus.
    void Desfaz();
    void Refaz();
    // Copy: false when the pictures' memory cannot be had (the user is told, the
    // clipboard keeps what it held).
    bool CopiaParaClipboard();
    void SelecionaTudo();
    void SelecionaNada();
    void SelecionaInverso();
    // More commands of the Edit, Image and Palette menus and the rotate panel
    // (Eg_area_cmd.cpp). Each acts on the floating pixels while a selection exists, else on
    // the whole drawing (every texture side by side), and does nothing during a press.
    void CortaSelecao();
    void CopiaClipboardParaSelecao();
    void ApagaSelecao();
    void ExecutaFlipHorizontal();
    void ExecutaFlipVertical();
    void ExecutaFlipAmbos();
    // Turns the selection (without one, the whole drawing selected) clockwise.
    void RotacionaImagem(int32_t graus);
    // The two filter dialogs, modal, with their previews on the picture itself.
    void BrilhoContraste();
    void VisualizarBrilhoContraste();
    void Luzes();
    void VisualizarLuzes();
    // Fills `destino` with 320 entries built from the floating pixels (outside the region
    // black) or from the whole drawing.
    void CriaPalhetaPelaTextura(bool daSelecao, std::vector<TEntradaCorP>& destino);
    // The File menu's template commands: the floating selection saved as a template; a
    // template loaded as the new floating selection, with its stretch handles. A result
    // other than 0 is shown in an error box and returned. Loading does nothing during a
    // press or while a selection exists (the menu offers it only without one).
    int32_t GravaTemplate(const std::filesystem::path& arquivo);
    int32_t CarregaTemplate(const std::filesystem::path& arquivo);
    // The two colour swatches' hints: "R:r, G:g, B:b, A:t", t the transparency in percent.
    void AjustaHintPaineisCores();
    // What the commands above reach through the window: the filter dialogs (kept for the
    // program's run), the editor's help page, the two colour swatches.
    struct TLigacoesJanela {
        TEdBC* DialogoBC = nullptr;
        TEdLuz* DialogoLuz = nullptr;
        std::string* HelpEntrada = nullptr;
        QWidget* PnCorFrente = nullptr;
        QWidget* PnCorFundo = nullptr;
    };
    TLigacoesJanela Janela;

    // What goes to the screen: the display image with the outline and rubber bands over it,
    // window pixel PosicaoImagem at (0, 0).
    const Plane32& Sobreposicao();

    // Mouse handling, in image coordinates.
    void AreaMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X,
                       int32_t Y, bool duplo);
    void AreaMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X, int32_t Y);
    void AreaMouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X,
                     int32_t Y);
    void MudaCursorEventoMouse();
    // What the cursor on the screen was made from.
    struct ChaveCursor {
        int32_t numero = 0;
        bool menos = false;
        qreal escalaTela = 1;
        const char* emblema = nullptr;
        std::vector<uint8_t> pegada;
        QPoint origem, desvio;
        double escala = 1;
        bool operator==(const ChaveCursor&) const = default;
    };
    // The cursor number the tool shows (the editor's cursor table), what the cursor on the
    // screen was made from, and the cursors made lately by what they were made from: at a
    // zoom the pointer's place inside its pixel changes the cursor at every pixel crossed,
    // and each is made once.
    struct TCacheCursor {
        int32_t Numero = 1;
        std::optional<ChaveCursor> Chave;
        std::vector<std::pair<ChaveCursor, QCursor>> Feitos;
    };
    TCacheCursor Cursor;
    using Passo = void (TCanvasScrollBox::*)();
    // The steps installed for the next press: their kind and the three steps.
    struct TPassosInstalados {
        TPassos Tipo = TPassos::Nenhum;
        Passo Inicia = nullptr, Durante = nullptr, Finaliza = nullptr;
    };
    TPassosInstalados Steps;

    // The selection tools' steps: the rectangle, the polygon, the magic wand, moving the
    // selection and stretching it by a handle; the zoom tool's band.
    void IniciaSelecionar();
    void DuranteSelecionar();
    void FinalizaSelecionar();
    void IniciaSelecionarPoly();
    void DuranteSelecionarPoly();
    void FinalizaSelecionarPoly();
    void IniciaSelecionarVarinha();
    void DuranteSelecionarVarinha();
    void FinalizaSelecionarVarinha();
    void IniciaArrastar();
    void DuranteArrastar();
    void FinalizaArrastar();
    void IniciaEsticar();
    void DuranteEsticar();
    void FinalizaEsticar();
    void IniciaSelecionarZoom();
    void DuranteSelecionarZoom();
    void FinalizaSelecionarZoom();
    // The arrow keys (key codes 37 to 40) move the selection by 1, with Shift by 10.
    void ArrastaSelecao(uint16_t key, bool shift);
    // An arrow key would move the selection now.
    bool PodeArrastarSelecao() const;
    // Shift makes lines 45 degrees and shapes squares and circles.
    void RecalculaPontoMovel();
    // Ends a polygon selection in progress without making it (Escape, the window's close):
    // the window's bars and menus are enabled again.
    void CancelaSelecaoPoly();

    // The painting tools' steps (Eg_area_pinta.cpp): shapes, pencil, brush and spray,
    // eraser, fill, eyedropper, text.
    void IniciaDesenhar();
    void DuranteDesenhar();
    void FinalizaDesenhar();
    void IniciaDesenharLapis();
    void DuranteDesenharLapis();
    void FinalizaDesenharLapis();
    void SobreTempoSpray();
    void IniciaApagar();
    void DuranteApagar();
    void FinalizaApagar();
    // The eraser's "Replace all".
    void ExecuteFinalizaApagar();
    void IniciaSelecionarPreenchimento();
    void DuranteSelecionarPreenchimento();
    void FinalizaSelecionarPreenchimento();
    void IniciaPescarCor();
    void DurantePescarCor();
    void FinalizaPescarCor();
    // The footer shows the colour under PontoFinal; pressed, it becomes a current colour.
    void PescaCor();
    void IniciaDigitacaoTexto();
    // Ends the typing: the typed text becomes a floating selection.
    void FinalizaDigitacaoTexto();
    // The window's edit box that text is typed into; its events drive the text tool.
    void LigaTextoEdit(QLineEdit* edit);
    // Text being typed is drawn again (its alignment or font changed).
    void AtualizaTexto();
    // The gradient tool's steps (Eg_area_grad.cpp).
    void IniciaDesenharGradiente();
    void DuranteDesenharGradiente();
    void FinalizaDesenharGradiente();

    // The window's side of the steps: its tool bars follow the tool, sub-tool and
    // selection; its bars and menus are disabled while a polygon is drawn or text typed;
    // its colour panels follow the eyedropper.
    std::function<void()> AjustaBarrasFerramentas = [] {};
    std::function<void(bool ativo)> MudaEstadoMenu;
    std::function<void()> AoMudarCores;

    // The spray's repeat timer: started at a spray press, stopped at its release. Tests
    // hand one of their own (the area's default runs on a QTimer).
    struct TTimerSpray {
        virtual ~TTimerSpray() = default;
        virtual void Inicia(int32_t ms, std::function<void()> tique) = 0;
        virtual void FixaIntervalo(int32_t ms) = 0;
        virtual void Para() = 0;
    };
    std::unique_ptr<TTimerSpray> TimerSpray;

    TPoint PosicaoCursor{}, PosicaoCursorImagem{};
    TPoint PontoInicial{}, PontoFinal{}, PontoInicialSelecao{}, PontoFinalSelecao{};
    // The buttons and Shift as the last mouse event had them, and the button of the last
    // press or release.
    struct TBotoes {
        bool BotaoEsquerdo = false, BotaoDireito = false, TeclaShift = false, CliqueDuplo = false;
        Qt::MouseButton UltimoBotao = Qt::NoButton;
    };
    TBotoes Botoes;
    // A press is in progress.
    bool Ocupado = false;
    // Which press steps are under way (their moves follow AreaDispatch::Ordem).
    TEstadoPassos Estado;
    bool SelecionandoPoligono = false, SelecionandoVarinha = false;
    TRect RetanguloFigura{};

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void VerificaBotoesShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, bool duplo);
    // The dispatch's side: the cursor of the number shown on the screen (the stamp tools'
    // outline, the zoom's minus while its right button is held), nothing when it is already
    // there; the three steps installed and run.
    void AtualizaCursorTela();
    void InstalaPassos(TPassos p);
    void RodaPasso(Passo p);
    void CalculaCoordenadasSelecao();
    void AjustaBarras();
    void DesenhaLapis();
    // The selection's view settings from the layout; its display copies rebuilt when asked.
    void SincronizaSelecao(bool recria);
    // Lifts the selected pixels into the floating pair; false (the message shown, the
    // selection dropped, the picture as it was) when their memory cannot be had.
    bool LevantaSelecao();
    // Work of the mouse, the keys, the spray's timer and the File menu, which memory may
    // run short for: an allocation that throws ends the press under way, and the planes and
    // the selection go back as the newest undo step holds them (what the mouse steps keep
    // as undo steps happens inside), the area follows and the user is told.
    // Inside work that is protected already (a step that zooms, a command's repaint) the
    // failure goes on to the protection outside.
    template <typename F>
    void Protegido(F&& f)
    {
        if (protegendo_) {
            f();
            return;
        }
        const Protecao p(protegendo_);
        try {
            f();
        } catch (const std::bad_alloc&) {
            FaltouMemoria();
        }
    }
    struct Protecao {
        bool& ligada;
        explicit Protecao(bool& b) : ligada(b) { ligada = true; }
        ~Protecao() { ligada = false; }
        Protecao(const Protecao&) = delete;
        Protecao& operator=(const Protecao&) = delete;
    };
    bool protegendo_ = false;
    // The hourglass of the command being run shows.
    bool ampulheta_ = false;
    void FaltouMemoria();
    CommandContext Ambiente();
    // The stretch source taken from the floating pair now (sub-tool 2) or at the first
    // stretch; a copy that cannot be had leaves it to be taken at the first stretch.
    Result CopiaSelecaoParaEsticar();
    void PintaRegiaoSelecao();
    // Drops the selection before a new one is started; in the combining modes the region
    // stays to be combined with the new part.
    void DescartaParaNova();
    // A filter's preview: the target's colour plane from the saved copy, then the filter.
    void VisualizaFiltro(TBitmapOriginal& original, TEventoProgresso& progresso,
                         const std::function<void(const TImagem32&)>& filtro);
    // The area follows planes and a selection put back from an undo step: `mudou` is what
    // may differ of the composed image (none: all of it); it and the selection's box are
    // composed again and written back.
    void AposUndo(const std::optional<QRegion>& mudou = std::nullopt);
    // Undo and Redo of a context without undo: the selection as it stands, read again.
    void RelerSelecao();
    void MarcaSobreposicao();
    void Display();

    EditorEngine* motor_ = nullptr;
    TEdRodape* rodape_ = nullptr;
    ViewLayout vista_;
    TCanaisPintura canais_{};
    bool ajustandoBarras_ = false;
    // The selection as last taken, and its floating pixels.
    SelectionMover selecao_;
    CommandRunner runner_;
    // What the display image was last built whole for: while it holds, a redisplay
    // rebuilds only the mapped part.
    struct ChaveTela {
        TPoint imagem;
        TRect fonte;
        int32_t passo = 0;
        bool cor = true, grade = false, icones = false;
        bool operator==(const ChaveTela&) const = default;
    };
    // The display planes: the display image (Tela), the visible part of the composite it
    // is stretched from (Fonte), the display image with the outline, rubber bands and caret
    // over it (Sobre, built again when SobreSuja) and its copy for the screen.
    // While only parts of the display image changed and nothing is drawn over it, only
    // those parts (SobreParte, display image coordinates) are copied, converted and put on
    // screen again.
    struct TPlanosTela {
        Plane32 Tela, Fonte, Sobre;
        std::optional<ChaveTela> Chave;
        QImage Imagem;
        bool SobreSuja = true;
        QRegion SobreParte;
        // The last whole build drew an outline, a band or the caret over the image.
        bool SobreDesenhada = false;
    };
    TPlanosTela planos_;
    std::unique_ptr<TEdClipboard> clipboard_;

    // The painting steps' own state (Eg_area_pinta.cpp).
    void DesenhaBanda();
    void PassoDeTraco(bool trocar);
    void MapeiaTexto(TRect antes);
    void TextoChange();
    // The shapes' rubber band on the bitmaps.
    RubberBand banda_;
    bool pescaDireito_ = false;
    // The window's edit box that text is typed into, and the filter of its events.
    struct TLigacaoTexto {
        QLineEdit* Edit = nullptr;
        QObject* Filtro = nullptr;
    };
    TLigacaoTexto texto_;
};

// The whole drawing is the part mapped, and only it.
inline void MarcaTudo(EditorEngine& m)
{
    m.EdMapa.Limpa();
    m.EdMapa.Mapeia(TRect{0, 0, m.EdBmp.BmpDesenho.Width(), m.EdBmp.BmpDesenho.Height()});
}

// Something is drawn over the display image on its way to the screen: an outline, a band
// or the text caret (Eg_area_tela.cpp).
bool TemSobreposicao(const EditorEngine* m);

// A colour swatch's hint: "R:r, G:g, B:b, A:t", t the transparency in percent.
std::string TextoHintCor(uint32_t cor, uint32_t corA);
