// A texture file of the fuzzer's bytes loaded into a slot of the texture table as an
// aircraft's open loads its list, then the Texture Information dialog built and shown for
// that slot as the Textures page's Info command does.
//
// First byte: bits 0-2 the file's name (and so its reader), bit 3 the model names it in
// other letter case, bit 4 the model names the ".dds" or ".bmp" sibling, bits 5-6 the
// folder it lies in (the model's, the variation's texture folder, the simulator's), bit 7
// the older layout. Second byte: what the model says (bit 0 reflective, bit 1 a night
// texture, bit 2 it has a night texture, bit 3 rows stored top-down). The rest is the file.
//
// A slot that loads has a working surface of its power-of-two size, a drawn texture and a
// kind the dialog names, and the dialog shows its size and marks; one that does not is
// marked failed with a reason, holds no surface, and the dialog says "Not loaded" and why.
// Clearing the table leaves nothing.
#include "UiFuzz.h"

#include "textures/TextureTable.h"
#include "textures/ui/CTextureInfo.h"

#include <QLabel>
#include <QLineEdit>

#include <cstdint>

namespace fs = std::filesystem;
using namespace uifuzz;

namespace {

bool PotenciaDeDois(int v) { return v > 0 && (v & (v - 1)) == 0; }

std::string Trocada(std::string s)
{
    for (char& c : s)
        c = char(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UiFuzzInit(argc, argv);
    TTextureInfo::Presenter = [](TTextureInfo& d) {
        d.show();
        d.hide();
    };
    return 0;
}

static int Run(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    ClearScratch();
    static const char* const kStems[] = {"wing.bmp", "wing.dds", "wing.pcx", "wing.jpg",
                                         "wing.r8",  "wing.5af", "Wing.BMP", "wing.DDS"};
    const uint8_t a = data[0], m = data[1];
    const std::string arquivo = kStems[a & 7];
    std::string pedido = (a & 8) ? Trocada(arquivo) : arquivo;
    if (a & 16) {
        const size_t ponto = pedido.rfind('.');
        const std::string ext = pedido.substr(ponto + 1);
        if (ext == "bmp" || ext == "BMP")
            pedido = pedido.substr(0, ponto + 1) + "dds";
        else if (ext == "dds" || ext == "DDS")
            pedido = pedido.substr(0, ponto + 1) + "bmp";
    }
    const fs::path sim = Scratch() / "sim";
    const fs::path aviao = sim / "Aircraft" / "Plane";
    const fs::path pastas[] = {aviao / "model", aviao / "texture", sim / "Texture", aviao / "texture"};
    HOLDS(WriteBytes(pastas[(a >> 5) & 3] / arquivo, std::span<const uint8_t>(data + 2, size - 2)));

    TextureTable table;
    table.SetLookup({aviao / "model", aviao / "texture", sim, (a & 128) == 0});
    TextureRequest req;
    req.name = pedido;
    req.reference = TextureReference{pedido, (m & 1) != 0, (m & 4) ? 1 : -1, (m & 2) != 0};
    req.topDown = (m & 8) != 0;
    const std::vector<int> placed = table.AddTextures({req});

    HOLDS(placed.size() == 1 && table.TextureCount() == 1);
    const TextureSlot* s = table.Slot(0);
    HOLDS(s != nullptr);
    HOLDS(s->Reflective == ((m & 1) != 0) && s->IsNight == ((m & 2) != 0) && s->NightSlot == ((m & 4) ? 1 : -1));
    if (placed[0] < 0) {
        HOLDS(s->Failed && !s->FailReason.empty() && !s->SystemSurface && !table.DrawnTexture(0));
        HOLDS(table.Failures().size() == 1 && table.Failures()[0].reason == s->FailReason);
    } else {
        HOLDS(placed[0] == 0 && !s->Failed && s->FailReason.empty() && s->SystemSurface && table.DrawnTexture(0));
        const Surface& sf = *s->SystemSurface;
        HOLDS(sf.format() == SurfaceFormat::Argb32 && sf.width() == s->Width && sf.height() == s->Height);
        HOLDS(sf.pitch() == size_t(s->Width) * 4);
        HOLDS(PotenciaDeDois(s->Width) && PotenciaDeDois(s->Height));
        HOLDS(!FormatTextInfo(s->Kind).empty());
        HOLDS(fs::is_regular_file(s->ThumbName) && s->HasAlpha == table.TextureHasAlpha(0));
        HOLDS(table.Failures().empty());
    }

    // The Info command's dialog for the slot.
    TTextureInfo dialog;
    dialog.Mostra(*s);
    TTextureInfo::Presenter(dialog);
    HOLDS(dialog.ebNomeArq->text().toStdString() == s->FileName);
    HOLDS(dialog.HasAlpha->isHidden() == !s->HasAlpha && dialog.LabelHasAlpha->isEnabled() == s->HasAlpha);
    HOLDS(dialog.NightTexture->isHidden() == !s->IsNight && dialog.ReflectiveTexture->isHidden() == !s->Reflective);
    if (s->Failed) {
        HOLDS(dialog.Formato->text() == "Not loaded" && dialog.Tamanho->text() == "-" && !dialog.FailReason->isHidden());
        HOLDS(dialog.FailReason->text().endsWith(QString::fromStdString(s->FailReason)));
    } else {
        HOLDS(dialog.Formato->text().toStdString() == FormatTextInfo(s->Kind));
        HOLDS(dialog.Tamanho->text() == QString::number(s->Width) + " x " + QString::number(s->Height));
        HOLDS(dialog.FailReason->isHidden());
    }

    table.Clear();
    HOLDS(table.TextureCount() == 0 && table.Slot(0) == nullptr && !table.DrawnTexture(0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int r = Run(data, size);
    // What the input's widgets and watches posted goes with the input.
    FlushEvents();
    return r;
}
