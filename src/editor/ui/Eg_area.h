#pragma once
// The paint editor's drawing area: a scroll area whose viewport shows one display image of
// the drawing at the current zoom. The layout arithmetic lives in ViewLayout; here the
// redisplay composes the drawing into the composed image under the change map (and the
// floating pixels under the selection region), writes the changed pixels back to the
// textures when asked, and turns the composed image into the display image with the raster
// core. Mouse events of the display image become tool steps (press, move, release).
//
// The area works on the editor engine the window hands it for one editing run; between
// runs it has none and shows nothing.

#include "editor/engine/EditorEngine.h"
#include "editor/engine/ViewLayout.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>

class TEdRodape;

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
    bool EditarRGB() const { return editarRGB_; }
    bool EditarAlfa() const { return editarAlfa_; }
    bool MostrarRGB() const { return mostrarRGB_; }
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
    const Plane32& Tela() const { return tela_; }

    // The selection as far as the area needs it (the selection tools fill it): its count,
    // bounding box in drawing coordinates and the region, kept in the engine.
    int32_t QuantidadeSelecao = 0;
    TRect RetanguloSelecao{};
    bool HasSelection() const { return QuantidadeSelecao > 0; }
    // Makes the region the selection (an empty or absent region: no selection).
    void AssinalaSelecao(const std::optional<QRegion>& regiao);
    void IniciaVariaveis();
    // Drops the selection: Commit copies the composed image over the drawing in the edited
    // channels; Empty empties the floating and stretch pairs.
    void RetiraSelecoes(bool commit, bool undo, bool writeBack, bool empty);

    // The current tool and its width, as the tool bar sets them.
    TFerramenta Ferramenta = tfNulo;
    int32_t Largura = 1;

    // Mouse handling, in image coordinates.
    void AreaMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X,
                       int32_t Y, bool duplo);
    void AreaMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X, int32_t Y);
    void AreaMouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X,
                     int32_t Y);
    void MudaCursorEventoMouse();
    // The cursor number the current tool shows (the editor's cursor table).
    int32_t Cursor() const { return cursor_; }

    // The pencil's steps.
    void IniciaDesenharLapis();
    void DuranteDesenharLapis();
    void FinalizaDesenharLapis();

    TPoint PosicaoCursor{}, PosicaoCursorImagem{};
    TPoint PontoInicial{}, PontoFinal{}, PontoInicialSelecao{}, PontoFinalSelecao{};
    bool BotaoEsquerdo = false, BotaoDireito = false, TeclaShift = false, CliqueDuplo = false;
    bool Ocupado = false;
    bool DesenhandoLapis = false;
    Qt::MouseButton UltimoBotao = Qt::NoButton;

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
    using Passo = void (TCanvasScrollBox::*)();
    // The event's position in image coordinates; true when it lies on the image.
    bool NaImagem(const QMouseEvent* e, int32_t& X, int32_t& Y) const;
    void VerificaBotoesShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void CalculaCoordenadasSelecao();
    void AjustaBarras();
    void DesenhaLapis();
    void ComposeFloating();
    void Display();
    void SincronizaTamanho();

    EditorEngine* motor_ = nullptr;
    TEdRodape* rodape_ = nullptr;
    ViewLayout vista_;
    bool editarRGB_ = true, editarAlfa_ = true, mostrarRGB_ = true;
    bool ajustandoBarras_ = false;
    int32_t cursor_ = 1;
    Passo passoInicia_ = nullptr, passoDurante_ = nullptr, passoFinaliza_ = nullptr;
    Plane32 tela_, trabalho_, fonte_;
    QImage imagem_;
};
