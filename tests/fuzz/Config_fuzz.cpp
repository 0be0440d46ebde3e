// The program's settings file of any bytes, read at start-up as the program reads it:
// a refused file leaves the defaults; an accepted one gives settings that every later
// step can use (tool bars placed, counts in range, texts that fit), saves and reads
// back to the same record, and its editor block sets up an editor engine whose every
// painting tool then draws on a picture without harm and hands the block back.
//
// The first byte steers: bit 0 writes the expected signature over the record's first
// bytes, so that most inputs get past it; bit 1 keeps the input's own length (else the
// record is cut or padded to its size, which is all the reader takes).
#include "FuzzEngine.h"
#include "FuzzFolder.h"
#include "platform/ProgramFolder.h"
#include "shell/core/Config.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Raw = std::array<uint8_t, kConfigRecordSize>;

fuzz::Folder& Program()
{
    static fuzz::Folder f("config");
    return f;
}

Raw Encoded(const ConfigRecord& c)
{
    Raw raw{};
    if (!EncodeConfig(c, raw))
        std::abort();
    return raw;
}

// What the editor does with the block when a texture opens (alpha as the grey (a, a, a)), and each painting tool on it.
void UseEditorBlock(const TEditorConfig& block)
{
    fuzz::EngineOnPicture p(12, 10, 2);
    EditorEngine& e = p.e;
    TEdFerramentas& f = e.EdFerra;
    f.CarregaConfig(block);
    f.FixaTipo(block.Ferramenta);
    e.EdBmp.FixaCorFrente(block.CorFrente);
    e.EdBmp.FixaCorFrenteA(uint32_t(block.AlfaFrente) * 0x010101u);
    e.EdBmp.FixaCorFundo(block.CorFundo);
    e.EdBmp.FixaCorFundoA(uint32_t(block.AlfaFundo) * 0x010101u);
    const TCanaisPintura canais{block.EditarRGB != 0, block.EditarAlfa != 0, true};
    static const TFerramenta kTools[] = {tfLine, tfPencil, tfBrush, tfSpray, tfEraser,
                                         tfEllipse, tfRect, tfRound};
    static const TPoint kStrokes[][2] = {{{1, 1}, {9, 7}}, {{5, 5}, {5, 5}}, {{-3, 11}, {30, -2}}};
    for (TFerramenta t : kTools) {
        f.FixaTipo(t);
        for (const auto& s : kStrokes)
            e.EdPenas.Desenha(tbDesenho, s[0], s[1], canais);
    }
    f.FixaTipo(tfFill);
    e.EdPenas.DesenhaPreenchimento(tbDesenho, {3, 3}, {3, 3}, uint8_t(f.PegaLargura()), canais);
    FUZZ_CHECK(e.EdBmp.BmpDesenho.Width() == 24 && e.EdBmp.BmpDesenho.Height() == 10);
    FUZZ_CHECK(e.EdBmp.BmpDesenhoAlfa.Width() == 24 && e.EdBmp.BmpDesenhoAlfa.Height() == 10);

    // Handed back at the end, the block reads as it came in, the tolerances held to 0-255.
    TEditorConfig back = block;
    f.SalvaConfig(back);
    for (size_t i = 0; i < back.InfoFerramentas.size(); ++i) {
        const TInfoFerramenta& in = block.InfoFerramentas[i];
        const TInfoFerramenta& out = back.InfoFerramentas[i];
        FUZZ_CHECK(out.SubTipo == in.SubTipo);
        if (i >= 9)  // the wand and the fill
            FUZZ_CHECK(out.Largura == std::clamp(in.Largura, 0, 255));
        else
            FUZZ_CHECK(out.Largura == in.Largura);
    }
    FUZZ_CHECK(back.InfoTexto == block.InfoTexto);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ProgramFolder::Override(Program().path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t steer = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!(steer & 2))
        bytes.resize(kConfigRecordSize, '\0');
    if ((steer & 1) && bytes.size() >= 15) {
        const std::string sig = ConfigSignatureText();
        std::memset(bytes.data(), 0, 15);
        std::memcpy(bytes.data(), sig.data(), std::min<size_t>(sig.size(), 14));
    }
    const std::filesystem::path file = ProgramFolder::File("tintora.cfg");
    fuzz::WriteFile(file, bytes);

    ConfigRecord defaults = DefaultConfig();
    defaults.AnimateMode = 0;
    Config = DefaultConfig();
    Config.ExplorerWidth = 4711;  // whatever was there before
    const bool loaded = StartupConfiguration();
    FUZZ_CHECK(loaded == ConfigLoaded);
    if (!loaded) {
        // Refused: the defaults, whole.
        FUZZ_CHECK(Encoded(Config) == Encoded(defaults));
        return 0;
    }
    FUZZ_CHECK(bytes.size() == kConfigRecordSize && CheckConfiguration());

    // Settings every later step can use.
    ConfigRecord again = Config;
    FUZZ_CHECK(RepairToolbarPlacements(again) == 0);
    for (const ToolbarPlacement& t : Config.Toolbars)
        FUZZ_CHECK(t.Visible <= 1 && t.Control == 0 &&
              (t.DockSite == kDockUpper || t.DockSite == kDockLower || t.DockSite == kDockFloating));
    FUZZ_CHECK(Config.Toolbars[kMainMenuBar].Visible == 1);
    ClampConfiguration(again);
    const Raw used = Encoded(Config);  // every text fits its field
    FUZZ_CHECK(Encoded(again) == used);
    FUZZ_CHECK(Config.ThumbsPerLine >= 1 && Config.ThumbsPerLine <= 10);
    FUZZ_CHECK(Config.AutoSaveMinutes >= 1 && Config.AutoSaveMinutes <= 60);

    // The record round-trips: decoded from its own encoding it encodes the same.
    FUZZ_CHECK(Encoded(DecodeConfig(used)) == used);

    // Saved and read at the next start, it is the same record.
    const ConfigSaveResult saved = SaveConfiguration();
    FUZZ_CHECK(saved.ok && saved.report.empty());
    std::vector<uint8_t> onDisk;
    FUZZ_CHECK(ReadWholeFile(file, onDisk).ok && onDisk.size() == kConfigRecordSize &&
          std::equal(onDisk.begin(), onDisk.end(), used.begin()));
    Config = DefaultConfig();
    FUZZ_CHECK(StartupConfiguration() && Encoded(Config) == used);

    UseEditorBlock(Config.EditorSettings);
    return 0;
}
