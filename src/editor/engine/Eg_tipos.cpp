/*
 * Builds the editor's default settings and turns them into and out of the fixed 337-byte block.
 * Encoding writes the fields in one order through ByteWriter; decoding reads the same order back.
 * On decoding, a tool, switch or alignment byte out of range takes the default's value and is
 * counted in the result. The global settings start as the defaults.
 */
#include "editor/engine/Eg_tipos.h"

#include "platform/ByteIO.h"

TEditorConfig DefaultEditorConfig()
{
    TEditorConfig c;
    c.CorFrente = 0x000000;
    c.CorFundo = 0xFFFFFF;
    c.AlfaFrente = 255;
    c.AlfaFundo = 255;
    c.MostrarGrade = 0;
    c.TornarFlutuante = 1;
    c.Ferramenta = tfNulo;
    c.InfoFerramentas = {{
        {tfLine, 1},      // line
        {tfNulo, 1},      // pencil
        {tfBrush01, 12},  // brush
        {tfNulo, 12},     // spray
        {tfEraser, 12},   // eraser
        {tfGrad, 1},      // gradient
        {tfEllipse, 1},   // ellipse
        {tfRect, 1},      // rectangle
        {tfRound, 1},     // round rectangle
        {tfNulo, 12},     // magic wand: tolerance
        {tfNulo, 12},     // fill: tolerance
    }};
    c.InfoTexto = {tfTextEsq, "Arial", 14, 0, 0};
    c.EditarRGB = 1;
    c.EditarAlfa = 1;
    c.CorFundoArea = kSysColorBtnFace;
    return c;
}

TEditorConfig EditorConfig = DefaultEditorConfig();
const char* const EditorVersao = "52";

std::array<uint8_t, kEditorConfigSize> EncodeEditorConfig(const TEditorConfig& c)
{
    ByteWriter w;
    w.u32(c.CorFrente);
    w.u32(c.CorFundo);
    w.u8(c.AlfaFrente);
    w.u8(c.AlfaFundo);
    w.u8(c.MostrarGrade);
    w.u8(c.TornarFlutuante);
    w.u8(c.Ferramenta);
    for (const auto& t : c.InfoFerramentas) {
        w.u8(t.SubTipo);
        w.i32(t.Largura);
    }
    w.u8(c.InfoTexto.SubTipo);
    // Length-prefixed font name in 256 bytes.
    size_t len = c.InfoTexto.NomeFonte.size() > 255 ? 255 : c.InfoTexto.NomeFonte.size();
    w.u8(static_cast<uint8_t>(len));
    w.fixedText(c.InfoTexto.NomeFonte.substr(0, len), 255);
    w.i32(c.InfoTexto.Tamanho);
    w.u8(c.InfoTexto.Negrito);
    w.u8(c.InfoTexto.Italico);
    w.u8(c.EditarRGB);
    w.u8(c.EditarAlfa);
    w.u32(c.CorFundoArea);

    std::array<uint8_t, kEditorConfigSize> out{};
    // The fields add up to the block's size: 13 bytes of colours, alphas and switches, 11 x 5 of
    // tool slots, 263 of text settings and 6 more give 337.
    std::copy(w.buffer().begin(), w.buffer().end(), out.begin());
    return out;
}

namespace {

// Counts each field whose stored byte is replaced by its default, which is what DecodeEditorConfig
// returns.
struct FieldFixer {
    int replaced = 0;
    void tool(uint8_t raw, TFerramenta def, TFerramenta& out)
    {
        // Only bytes below kFerramentaCount (38) name a tool; a byte of 40, for example, takes the
        // default and counts once.
        if (raw < kFerramentaCount) {
            out = static_cast<TFerramenta>(raw);
        } else {
            out = def;
            ++replaced;
        }
    }
    void flag(uint8_t raw, uint8_t def, uint8_t& out)
    {
        // A switch keeps only 0 or 1; any other byte, such as 2, takes the default.
        if (raw <= 1) {
            out = raw;
        } else {
            out = def;
            ++replaced;
        }
    }
};

}  // namespace

int DecodeEditorConfig(const uint8_t* block, TEditorConfig& out)
{
    const TEditorConfig def = DefaultEditorConfig();
    ByteReader r(block, kEditorConfigSize);
    FieldFixer fix;
    TEditorConfig c;
    c.CorFrente = r.u32();
    c.CorFundo = r.u32();
    c.AlfaFrente = r.u8();
    c.AlfaFundo = r.u8();
    fix.flag(r.u8(), def.MostrarGrade, c.MostrarGrade);
    fix.flag(r.u8(), def.TornarFlutuante, c.TornarFlutuante);
    fix.tool(r.u8(), def.Ferramenta, c.Ferramenta);
    for (int i = 0; i < kToolSlotCount; ++i) {
        fix.tool(r.u8(), def.InfoFerramentas[i].SubTipo, c.InfoFerramentas[i].SubTipo);
        c.InfoFerramentas[i].Largura = r.i32();
    }
    uint8_t align = r.u8();
    // Only the three text alignments are kept here, not any tool value.
    if (align == tfTextEsq || align == tfTextDir || align == tfTextCen) {
        c.InfoTexto.SubTipo = static_cast<TFerramenta>(align);
    } else {
        c.InfoTexto.SubTipo = def.InfoTexto.SubTipo;
        ++fix.replaced;
    }
    uint8_t len = r.u8();
    char name[255];
    r.bytes(name, sizeof name);
    // The length byte is at most 255, so it never reads past the 255-byte name buffer.
    c.InfoTexto.NomeFonte.assign(name, len);
    c.InfoTexto.Tamanho = r.i32();
    fix.flag(r.u8(), def.InfoTexto.Negrito, c.InfoTexto.Negrito);
    fix.flag(r.u8(), def.InfoTexto.Italico, c.InfoTexto.Italico);
    fix.flag(r.u8(), def.EditarRGB, c.EditarRGB);
    fix.flag(r.u8(), def.EditarAlfa, c.EditarAlfa);
    c.CorFundoArea = r.u32();
    // Colours, alphas, widths and the font size are kept as stored; only the checked fields fall
    // back.
    out = c;
    return fix.replaced;
}
