#pragma once
// The drawing area's bridge to an outside editor, and the small "Outside Editor" window
// that stays up while one runs.
//
// Two ways: a program the user chose gets "_LVT.bmp" (24-bit) in the program's folder as
// its only argument; with no program chosen, "OLE_TEMP.bmp" in the edited bitmap's own
// format is opened with the desktop's application for pictures, through the hidden
// container "LVT_Editor". In both ways the file is watched and every save that settles is
// taken into the edited bitmap and written back to the textures, so the 3D view follows.
// A picture of another size, or a file that is not a whole picture, is left alone.
//
// The bridge works on the editing context the drawing area has (the editor window's,
// created without footer, undo use or tools for the outside run).

#include "editor/ui/Eg_ole.h"
#include "platform/ChildProcess.h"
#include "platform/OutsideDocument.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class TCanvasScrollBox;

// "Outside Editor": names the textures and the file; "&Finish" ends the editing, and so
// does closing the window.
class TJanelaEditor3 : public QWidget {
    Q_OBJECT
public:
    explicit TJanelaEditor3(QWidget* parent = nullptr);
    void Mostra(const std::string& texturas, const std::string& arquivo);
    // Hides the window without asking to finish.
    void Esconde();

    QLabel* LbTexturas = nullptr;
    QLabel* LbArquivo = nullptr;
    QPushButton* BtFinish = nullptr;
    std::function<void()> OnFinish;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool escondendo_ = false;
};

class TPonteEditor3 : public QObject {
    Q_OBJECT
public:
    // `janela` is the editor window: the container's parent.
    TPonteEditor3(TCanvasScrollBox& area, QWidget* janela);
    ~TPonteEditor3() override;

    static constexpr int kIntervaloVerificacao = 200;

    // ---- the drawing area's side ----
    // The exchange file of the started program (empty while none was written).
    std::string Editor3ExeNomeArqBmp;
    TOleContainerImg* LVT_Editor = nullptr;
    bool OleLigado = false;
    // Writes "_LVT.bmp" (24-bit) of the edited bitmap and starts watching it.
    Result Editor3ExeGravaBitmap();
    // Takes a save of the started program's file that has not been taken yet; true when
    // the edited bitmap took it.
    bool Editor3ExeCarregaBitmap();
    // The desktop way: writes "OLE_TEMP.bmp", makes it the container's object and opens
    // it; false when any step fails.
    bool Editor3ArquivoBitmap();
    void LVTEditorAtivado();
    void LVTEditorAlterado();
    void LVTEditorDesativado();
    // Takes what the outside editor saved and was not taken yet (the end of the editing).
    void TomaUltimaGravacao();
    // Removes the exchange files and the object.
    void EliminaBitmapsTemporarios();
    std::function<void()> AoDesativar;

    // ---- the editor window's side ----
    std::string Programa;
    ChildProcess Processo;
    QTimer Timer;
    // Time since the program started.
    QElapsedTimer Relogio;
    // The program's file has not changed since it was written.
    bool ArquivoInalterado() const;
    bool Preparado = false;
    TJanelaEditor3* Janela = nullptr;
    // Shows the window naming the edited textures and `arquivo`.
    void MostraJanela(const std::string& arquivo);

    // The watch of the started program's file (tests set its poll).
    OutsideDocument& Documento() { return documento_; }

private:
    bool TomaArquivo(const std::filesystem::path& file);
    void AtualizaDoEspelho();

    TCanvasScrollBox& area_;
    OutsideDocument documento_;
    std::optional<FileStamp> escrito_;
};
