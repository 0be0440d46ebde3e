// A whole aircraft opened from the fuzzer's files as the main window opens a variation:
// the model read with the view setting and its listing, the textures found along the
// lookup (the model's folder, the variation's texture folder, the simulator's) and
// loaded with the environment picture, the scene built, the model handed to the views
// (the 3D system's stand-in: the upload needs OpenGL), the thumbnails laid out; then the
// aircraft closed.
//
// The input is a small archive: a flags byte (bit 0 the virtual cockpit view, bit 1 the
// older layout), then records of a name byte (bits 0-5 the name's length, bits 6-7 the
// folder), the name, a 32-bit little-endian size and the bytes. The first record is the
// model, in the model's folder.
//
// An open that builds a scene has the document, meshes whose indices stay inside their
// vertices and whose texture slots exist, a draw order over every mesh, one visual in
// the views and a thumbnail for every file texture; one that does not keeps nothing
// loaded and tells the user that the aircraft cannot be read. The close leaves nothing.
#include "UiFuzz.h"

#include "model3d/CDecompilaMdl.h"
#include "model3d/ModelShot.h"
#include "model3d/Scene.h"
#include "model3d/ViewSetting.h"
#include "model3d/ui/SceneViews.h"
#include "model3d/ui/Visual3dStandIn.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fs = std::filesystem;
using namespace uifuzz;

namespace {

struct Registro {
    int pasta = 0;
    std::string nome;
    std::span<const uint8_t> bytes;
};

std::vector<Registro> Le(std::span<const uint8_t> in)
{
    std::vector<Registro> out;
    size_t at = 0;
    while (at < in.size() && out.size() < 64) {
        Registro r;
        const uint8_t cab = in[at++];
        r.pasta = cab >> 6;
        const size_t n = std::min<size_t>(cab & 63, in.size() - at);
        r.nome.assign(reinterpret_cast<const char*>(&in[at]), n);
        at += n;
        uint32_t tamanho = 0;
        for (int i = 0; i < 4 && at < in.size(); ++i)
            tamanho |= uint32_t(in[at++]) << (8 * i);
        const size_t t = std::min<size_t>(tamanho, in.size() - at);
        r.bytes = in.subspan(at, t);
        at += t;
        // A name is one file name here.
        for (char& c : r.nome)
            if (c == '/' || c == '\0')
                c = '_';
        if (r.nome.empty() || r.nome == "." || r.nome == "..")
            r.nome = "x" + std::to_string(out.size());
        out.push_back(std::move(r));
    }
    return out;
}

// The 3D system that draws nothing, holding the visuals the model gave it.
class Views3d : public Visual3dStandIn {
public:
    void AddVisual(const std::shared_ptr<render3d::UserVisual>& v) override { visuals.push_back(v); }
    void RemoveModel() override { visuals.clear(); }
    std::vector<std::shared_ptr<render3d::UserVisual>> visuals;
};

Views3d* Views = nullptr;
QWidget* Owner = nullptr;
CPainelImagens* Thumbnails = nullptr;
bool Open = false;
int32_t SelectedPart = -1;

void Close()
{
    UnloadHooks hooks;
    hooks.deleteThumbnails = [] {
        delete Thumbnails;
        Thumbnails = nullptr;
    };
    HOLDS(UnloadAircraft(Scene, AircraftTextures, Views, Open, SelectedPart, hooks));
}

// The main window's open, without the window.
bool OpenAircraft(const fs::path& model, const fs::path& textureFolder, const fs::path& sim, int32_t view,
                  bool older)
{
    Close();
    Thumbnails = new CPainelImagens(Owner, 4, true, 64, 64);
    Views->ResetModelFrames();
    CDecompilaMdl reader{model};
    reader.SetViewSetting(view);
    reader.SetListing(ModelListing::ProgramFolder);
    bool result = false;
    std::string reason;
    if (reader.Decompila(CurrentDoc, CurrentObject) == 1 && CurrentDoc) {
        AircraftTextures.SetLookup({model.parent_path(), textureFolder, sim, !older});
        static const QImage environment = DefaultEnvironmentPicture();
        LoadSceneTextures(*CurrentDoc, AircraftTextures, environment);
        SceneBox box;
        auto loader = [](int32_t slot, const CFSBitmap* entry) {
            return SceneTextureOfEntry(AircraftTextures, slot, entry);
        };
        result = LoadAircraftScene(*CurrentDoc, Scene, loader, box);
        if (!result)
            reason = "The model holds no part that can be drawn";
        if (result) {
            ShowTextureTableMessages(AircraftTextures);
            AddModelToViews(Scene, *Views);
        }
    } else {
        reason = reader.Outcome().reason;
    }
    if (!result)
        ReportSceneFailure(Scene, AircraftTextures, reason);
    else
        Open = true;
    AddTextureThumbnails(*Thumbnails, AircraftTextures);
    Thumbnails->Organiza(false, -1);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UiFuzzInit(argc, argv);
    // Kept to the end, as the application object is.
    Views = new Views3d;
    Owner = new QWidget;
    return 0;
}

static int Run(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    ClearScratch();
    const std::vector<Registro> arquivos = Le(std::span<const uint8_t>(data + 1, size - 1));
    if (arquivos.empty())
        return 0;
    const fs::path sim = Scratch() / "sim";
    const fs::path aviao = sim / "Aircraft" / "Plane";
    const fs::path pastas[] = {aviao / "texture", aviao / "model", sim / "Texture", aviao / "texture"};
    const fs::path modelo = aviao / "model" / arquivos[0].nome;
    HOLDS(WriteBytes(modelo, arquivos[0].bytes));
    for (size_t i = 1; i < arquivos.size(); ++i)
        if (aviao / "model" / arquivos[i].nome != modelo)
            WriteBytes(pastas[arquivos[i].pasta] / arquivos[i].nome, arquivos[i].bytes);
    Visual3dStandIn::Journal().clear();  // the stand-in notes every call: not kept from input to input

    const bool ok = OpenAircraft(modelo, aviao / "texture", sim, (data[0] & 1) ? kViewVirtualCockpit : kViewExternal,
                                 (data[0] & 2) != 0);
    const bool avisouFalha =
        std::any_of(ShownBoxes().shown.begin(), ShownBoxes().shown.end(),
                    [](const MessageRequest& r) { return r.text.rfind(kModelReadFailed, 0) == 0; });
    HOLDS(Thumbnails != nullptr);
    if (!ok) {
        HOLDS(avisouFalha && !CurrentDoc && Scene.MeshCount() == 0 && Scene.TextureCount() == 0);
        HOLDS(AircraftTextures.TextureCount() == 0 && Views->visuals.empty() && Thumbnails->Count() == 0);
    } else {
        HOLDS(!avisouFalha && CurrentDoc && CurrentObject && Scene.MeshCount() > 0);
        HOLDS(Views->visuals.size() == 1 && Views->visuals[0] == Scene.meshTable[0].userVisual);
        const int32_t n = Scene.MeshCount();
        std::vector<int32_t> ordem = Scene.drawOrder;
        std::sort(ordem.begin(), ordem.end());
        HOLDS(int32_t(ordem.size()) == n);
        for (int32_t i = 0; i < n; ++i)
            HOLDS(ordem[size_t(i)] == i);
        auto slotOk = [](int32_t s) { return s >= -1 && s < Scene.TextureCount(); };
        for (const d3dMeshEntry& m : Scene.meshTable) {
            HOLDS(m.vertexBuffer != nullptr);
            for (uint32_t i : m.indices)
                HOLDS(i < m.vertexCount);
            HOLDS(slotOk(m.textureSlot) && slotOk(m.nightTexture) && slotOk(m.environmentTexture));
        }
        int arquivosDeTextura = 0;
        for (int s = 0; s < AircraftTextures.TextureCount(); ++s)
            arquivosDeTextura += s != AircraftTextures.EnvSlot();
        HOLDS(Thumbnails->Count() == arquivosDeTextura);
    }

    Close();
    HOLDS(!CurrentDoc && Scene.MeshCount() == 0 && Scene.TextureCount() == 0 && AircraftTextures.TextureCount() == 0);
    HOLDS(Thumbnails == nullptr && !Open && Views->visuals.empty());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int r = Run(data, size);
    // What the input's widgets and watches posted goes with the input.
    FlushEvents();
    return r;
}
