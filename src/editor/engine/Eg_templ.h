#pragma once
// Template files (*.lvt): a floating selection stored on disk, its colour pixels, alpha
// pixels and region, to be placed again on any texture.
//
// Version 200 (written and read), little-endian 32-bit signed fields:
//   "200LVTTEMPLATE " (15 bytes)
//   colour: byte count W x H x 4, W, H, then H rows of W pixels (blue, green, red, 0)
//   alpha:  byte count W2 x H2, W2, H2, then H2 rows of W2 bytes (0 transparent, 255 opaque)
//   region: size S, then S bytes of region data (platform/RegionData), drawing coordinates
// Version 100 (read only): "100LVTTEMPLATE" and any 15th byte, byte count, stored width Ws
// (the image is Ws - 1 wide), H, H rows of Ws - 1 palette indices, then S > 0 and the
// region. It has no alpha: it loads opaque. A region that covers no pixel (no rectangles,
// or only rectangles without area) is refused as an empty one: there is nothing to place.
//
// Result codes: 0 success; a positive code is the system's error when the file cannot be
// created or read (2 not found, 3 path not found, 5 access denied, 100 read error, 101
// disk full or write error); the negative codes are listed below. Everything is checked
// before pixels are allocated or read, and a failed read leaves the caller's pictures
// and region exactly as they were. A save goes to a temporary name and is renamed over
// the old file, so a failed save leaves the old template byte for byte.

#include "platform/PaletteEntry.h"
#include "platform/Raster.h"
#include "platform/RegionData.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class EditorEngine;

// The file dialogs' filters: loading, and saving.
inline constexpr const char* kFiltroCarregarTemplate = "LVT Templates (*.lvt)";
inline constexpr const char* kFiltroGravarTemplate = "Tintora Templates (*.lvt)";
inline constexpr const char* kExtensaoTemplate = "lvt";

// The colours of version 100's indices, as pixel values (blue in the low byte).
using TPaletaTemplate = std::array<uint32_t, 256>;
// From a palette's entries (the simulator's texture colours): indices past them are black.
TPaletaTemplate PaletaTemplate(std::span<const PaletteEntry> entradas);

namespace templ {
// Writing.
inline constexpr int32_t kErroAssinatura = -1, kErroCabecalhoCor = -2, kErroLinhaCor = -3,
                         kErroCabecalhoAlfa = -4, kErroLinhaAlfa = -5, kErroTamanhoRegiao = -6,
                         kErroDadosRegiao = -7;
// Nothing to save: the floating selection is empty (no file is written).
inline constexpr int32_t kErroVazio = -8;
// Memory ran short (reading the file, the pictures, the stretch source or the undo step):
// the picture and the selection are as they were, the message says why.
inline constexpr int32_t kErroSemMemoria = -9;
// Version 100.
inline constexpr int32_t k100Assinatura = -11, k100Cabecalho = -12, k100Largura = -13, k100Altura = -14,
                         k100Linha = -15, k100TamanhoRegiao = -16, k100DadosRegiao = -17, k100RegiaoZero = -18,
                         k100Tamanho = -19,  // width or height below 1, or more pixels than a picture holds
                         k100Regiao = -20;   // a region block that is out of range, disagrees or does not fit
// Version 200.
inline constexpr int32_t k200Assinatura = -21, k200CabecalhoCor = -22, k200LarguraCor = -23,
                         k200AlturaCor = -24, k200LinhaCor = -25, k200CabecalhoAlfa = -26,
                         k200LarguraAlfa = -27, k200AlturaAlfa = -28, k200LinhaAlfa = -29,
                         k200TamanhoRegiao = -30, k200DadosRegiao = -31, k200RegiaoZero = -32,
                         k200TamanhoCor = -33,       // colour width or height below 1
                         k200AlfaDiferente = -34,    // the alpha image's size differs from the colour one's
                         k200FaixaRegiao = -35,      // S below 32 or above 32 + 16 x 200,000
                         k200CabecalhoRegiao = -36,  // header not {32, 1, n, 16 n or 0} with 16 n = S - 32
                         k200RetanguloRegiao = -37,  // a rectangle not normalised or out of range
                         k200CaixaRegiao = -38,      // the region's box is larger than the picture
                         k200Grande = -39;           // more pixels than a picture holds
// Neither signature, or the file cannot be opened or is shorter than 15 bytes.
inline constexpr int32_t kErroVersao = -100;

// Sizes: a height, and a version 100 stored width, above 32768 are refused as before; a
// row may be as wide as a picture may be (ten textures side by side).
inline constexpr int32_t kMaxAltura = 32768;
inline constexpr int32_t kMaxLargura100 = 32768;
inline constexpr int32_t kMaxLargura = kRasterMaxSide;
inline constexpr int64_t kMaxRetangulos = 200000;
}  // namespace templ

class TEdTemplate {
public:
    // The file of the next call.
    std::filesystem::path NomeArquivo;
    // The colours of version 100 files.
    TPaletaTemplate Paleta{};
    // Why the last call failed, for the debug log and the tests (empty after a success).
    std::string Motivo;

    int32_t GravarTemplate(const Plane32& cor, const Plane8& alfa, const Region& regiao);
    // 100, 200 or a negative code.
    int32_t Versao();
    // On success the pictures take the template's sizes and pixels (their pen and brush
    // settings stay) and the region is set; on failure nothing changes.
    int32_t LerTemplate(Plane32& cor, Plane8& alfa, Region& regiao);

    // The same from and to memory.
    static std::vector<uint8_t> Codifica(const Plane32& cor, const Plane8& alfa, const Region& regiao);
    static int32_t VersaoDe(std::span<const uint8_t> dados);
    int32_t LerDe(std::span<const uint8_t> dados, Plane32& cor, Plane8& alfa, Region& regiao);

private:
    int32_t Ler100(std::span<const uint8_t> d, Plane32& cor, Plane8& alfa, Region& regiao);
    int32_t Ler200(std::span<const uint8_t> d, Plane32& cor, Plane8& alfa, Region& regiao);
    int32_t Falha(int32_t codigo, std::string motivo);
};

// The drawing area's texts for a result other than 0. A load says in words what is wrong
// (the reader's Motivo); memory that ran short says "Not enough memory ..." as every
// picture does.
std::string MensagemGravarTemplate(int32_t codigo);
std::string MensagemCarregarTemplate(int32_t codigo, const std::string& motivo);

// The core of the drawing area's two commands on an editor engine.
// Saves the floating pair and the selection region; the message (empty on success) is for
// an error box with an OK button. Nothing in the drawing changes.
int32_t GravaTemplate(EditorEngine& motor, const std::filesystem::path& arquivo, std::string& mensagem);
// Loads a template as the floating pair and the selection: a region whose box begins right
// of the drawing's last column or below its last row is moved to (0, 0); the stretch source
// becomes the template and an undo step is taken. The drawing is not changed. The caller
// sets the tools, shows the handles and redisplays the whole drawing. On failure nothing
// changes and the message is set.
int32_t CarregaTemplate(EditorEngine& motor, const std::filesystem::path& arquivo, const TPaletaTemplate& paleta,
                        std::string& mensagem);
