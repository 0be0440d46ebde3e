// Reads a model file with the model reader and prints the document's summary and the
// time the read took.
//
//   modelinfo [model.mdl]     a given model (its summary, one read)
//   modelinfo                 generated models of 100,000 triangles, median of 7 reads
#include "fixtures/BglAsm.h"
#include "fixtures/MdlxWriter.h"
#include "model3d/CDecompilaMdl.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Summary {
    int result = 0;
    double ms = 0;
    std::unique_ptr<CPelmarDoc> doc;
};

Summary ReadOnce(const std::filesystem::path& path)
{
    Summary s;
    CDecompilaMdl reader(path);
    CFSObject* object = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    s.result = reader.Decompila(s.doc, object);
    s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return s;
}

void Print(const std::filesystem::path& path, const Summary& s, bool names)
{
    std::printf("model: %s\n", path.string().c_str());
    std::printf("result: %d\n", s.result);
    if (!s.doc)
        return;
    const CPelmarDoc& d = *s.doc;
    int64_t polygons = 0, vertices = 0;
    for (const auto& o : d.objects)
        for (const auto& p : o->parts) {
            polygons += p->GetPolygonCount();
            vertices += p->GetVertexCount();
        }
    std::printf("kind: %d\n", d.kind);
    std::printf("objects: %zu\n", d.objects.size());
    std::printf("parts: %d\n", d.FirstObject()->GetPartCount());
    std::printf("polygons: %lld\n", static_cast<long long>(polygons));
    std::printf("vertices: %lld\n", static_cast<long long>(vertices));
    std::printf("materials: %d unique, %d slots\n", d.materials.GetUniqueCount(), d.materials.GetSlotCount());
    std::printf("textures: %d unique, %d slots\n", d.textures.GetCount(), d.textures.GetSlotCount());
    if (names)
        for (int32_t i = 0; i < d.textures.GetCount(); ++i)
            std::printf("  texture %d: %s\n", i, d.textures.Get(i)->fileName.c_str());
}

void Bench(const char* label, const std::filesystem::path& path)
{
    std::vector<double> times;
    Summary last;
    for (int i = 0; i < 7; ++i) {
        last = ReadOnce(path);
        times.push_back(last.ms);
    }
    std::sort(times.begin(), times.end());
    Print(path, last, false);
    std::printf("%s read: median %.2f ms (min %.2f, max %.2f, 7 runs)\n\n", label, times[3], times.front(),
                times.back());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        const Summary s = ReadOnce(argv[1]);
        Print(argv[1], s, true);
        std::printf("read: %.2f ms\n", s.ms);
        return s.result ? 0 : 1;
    }
    const auto dir = std::filesystem::temp_directory_path() / "tintora-modelinfo";
    std::filesystem::create_directories(dir);
    const auto mdlx = dir / "grid100k.mdl";
    WriteFileAtomically(mdlx, BuildMdlx(MakeGridMdlx(100000)));
    Bench("MDLX 100k triangles", mdlx);
    const auto bgl = dir / "grid100k_bgl.mdl";
    WriteFileAtomically(bgl, MakeGridBgl(100000));
    Bench("BGL 100k triangles (listing written)", bgl);
    std::printf("listing: %lld bytes\n", static_cast<long long>(std::filesystem::file_size(dir / "grid100k_bgl.OUT")));
    std::filesystem::remove_all(dir);
    return 0;
}
