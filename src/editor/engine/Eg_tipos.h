#pragma once
// The vocabulary shared by the paint editor's window, its engine and the main window:
// tools, selection modes, handles, flips, guide shapes, view positions, the records of
// one tool's settings, the tables handed over with the textures, the events through
// which the editor reaches the texture surfaces, and TEditorConfig, the editor's
// persistent settings (a packed 337-byte block stored inside tintora.cfg).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QImage;
class QObject;

enum TFerramenta : uint8_t {
    tfNulo, tfSelec, tfSelecR, tfSelecG, tfSelecPoly, tfSelecVarinha, tfZoom, tfZoomIn, tfZoomOut, tfLine,
    tfArc, tfCurve, tfPencil, tfBrush, tfSpray, tfEraser, tfEraserSelec, tfEraserAll, tfFill, tfGrad,
    tfGradRect, tfGradEllipse, tfEyed, tfEllipse, tfEllipseFB, tfEllipseF, tfRect, tfRectFB, tfRectF, tfRound,
    tfRoundFB, tfRoundF, tfText, tfTextEsq, tfTextDir, tfTextCen, tfBrush01, tfBrush02,
};
constexpr int kFerramentaCount = 38;

enum TSelecao : uint8_t { tsIgual, tsMais, tsMenos, tsInterseccao };
enum TTipoBitmap : uint8_t { tbDesenho, tbSelecao };
enum TGuias : uint8_t { psLinha, psRetangulo, psElipse };
enum TFlip : uint8_t { ttfHorizontal, ttfVertical, ttfAmbos, ttfTroca, ttfVertical2, ttfAmbos2 };
enum TEsticar : uint8_t {
    teSuperiorEsquerda, teSuperiorCentro, teSuperiorDireita, teInferiorEsquerda, teInferiorCentro,
    teInferiorDireita, teCentroEsquerda, teCentroCentro, teCentroDireita, tePontoLivre,
};
enum TIcone : uint8_t { tiNulo, tiEsticar, tiGirar, tiEsticarPoly };
enum TLampadaModelo : uint8_t { lmAmbiente, lmOmni, lmSpot };
enum TVisualizacao : uint8_t { tvNulo, tvCimaEsquerda, tvCimaDireita, tvBaixoEsquerda, tvBaixoDireita };

// One tool's settings (5 bytes on disk): the chosen sub-tool and the pen width
// (for the magic wand and the fill tool: the colour tolerance 0..255).
struct TInfoFerramenta {
    TFerramenta SubTipo = tfNulo;
    int32_t Largura = 0;
    bool operator==(const TInfoFerramenta&) const = default;
};

// The text tool's settings (263 bytes on disk).
struct TInfoFerramentaTexto {
    TFerramenta SubTipo = tfTextEsq;  // alignment: tfTextEsq, tfTextDir or tfTextCen
    std::string NomeFonte;            // at most 255 characters
    int32_t Tamanho = 0;              // points
    uint8_t Negrito = 0;
    uint8_t Italico = 0;
    bool operator==(const TInfoFerramentaTexto&) const = default;
};

// State of one edited texture, reported back when editing ends.
struct TEstadoText {
    uint8_t Indice = 0;       // texture number in the main window's table
    uint8_t Alterada = 0;     // pixels differ from the copy taken at load or last save
    uint8_t Translucida = 0;  // some alpha byte is not 255
};
constexpr int kMaxEditTextures = 10;
using TEstadosTextura = std::array<TEstadoText, kMaxEditTextures>;
using TIndicesTextura = std::array<uint8_t, kMaxEditTextures>;
using TNomesTextura = std::array<std::string, kMaxEditTextures>;

struct TPonto3D {
    float x = 0, y = 0, z = 0;
};

// Events through which the editor reaches the texture surfaces of its owner.
// Lock texture N's working surface and give the address of its first pixel (rows of
// width x 4 bytes, blue, green, red, alpha, top row first).
using TEventoTravaSuperficie = std::function<void(uint8_t N, uint8_t** Ap)>;
using TEventoDestravaSuperficie = std::function<void(uint8_t N)>;
// N below 254: texture N was written back; 254 or 255: editing ended.
using TEventoAlteraSuperficie = std::function<void(uint8_t N)>;
using TEventoLoadImage = std::function<void(QObject* Sender, QImage*& Bmp, std::string& NomeBitmap)>;
using TEventoTransfereImagem = std::function<void()>;
using TEventoProgresso = std::function<void(int32_t Percentual)>;

// Indices of TEditorConfig::InfoFerramentas.
enum TEditorToolSlot {
    kSlotLine, kSlotPencil, kSlotBrush, kSlotSpray, kSlotEraser, kSlotGradient,
    kSlotEllipse, kSlotRect, kSlotRound, kSlotWand, kSlotFill, kToolSlotCount,
};

// The button-face system colour code, the default surround of the drawing area.
constexpr uint32_t kSysColorBtnFace = 0x8000000F;

struct TEditorConfig {
    uint32_t CorFrente = 0;   // Windows colour value: red in the low byte
    uint32_t CorFundo = 0;
    uint8_t AlfaFrente = 0;
    uint8_t AlfaFundo = 0;
    uint8_t MostrarGrade = 0;
    uint8_t TornarFlutuante = 0;
    TFerramenta Ferramenta = tfNulo;
    std::array<TInfoFerramenta, kToolSlotCount> InfoFerramentas{};
    TInfoFerramentaTexto InfoTexto;
    uint8_t EditarRGB = 0;
    uint8_t EditarAlfa = 0;
    uint32_t CorFundoArea = 0;
    bool operator==(const TEditorConfig&) const = default;
};

constexpr size_t kEditorConfigSize = 337;

// The settings of a freshly installed editor.
TEditorConfig DefaultEditorConfig();

// The 337-byte block, field by field, little-endian.
std::array<uint8_t, kEditorConfigSize> EncodeEditorConfig(const TEditorConfig& c);

// Reads a block. A field that holds a value it cannot hold (a tool byte beyond the
// tool list, a switch that is neither 0 nor 1) takes its default; the rest is kept.
// Returns the number of fields that were replaced that way.
int DecodeEditorConfig(const uint8_t* block, TEditorConfig& out);

// The editor's settings, and its build text shown by the main window.
extern TEditorConfig EditorConfig;
extern const char* const EditorVersao;
