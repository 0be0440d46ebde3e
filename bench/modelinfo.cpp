// Reads a model file with the model reader and prints the document's summary and the
// time the read took; for a failed read its reason, for a read that passed over
// something what it was, and for the older kind the opcodes met that the walker's
// table does not draw, with how often.
//
//   modelinfo [model.mdl]     a given model (its summary, one read, no listing)
//   modelinfo                 generated models of 100,000 triangles and the looping
//                             model, median of 7 reads after 2 untimed ones
#include "fixtures/BglAsm.h"
#include "fixtures/MdlxWriter.h"
#include "model3d/CCaminhoBgl.h"
#include "model3d/CDecompilaMdl.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct Summary {
    int result = 0;
    double ms = 0;
    std::unique_ptr<CPelmarDoc> doc;
    ModelReadOutcome outcome;
    int32_t kind = 0;
    std::map<uint16_t, int64_t> notDrawn;
};

Summary ReadOnce(const std::filesystem::path& path, ModelListing listing)
{
    Summary s;
    CDecompilaMdl reader(path);
    reader.SetListing(listing);
    CFSObject* object = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    s.result = reader.Decompila(s.doc, object);
    s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    s.outcome = reader.Outcome();
    s.kind = reader.Kind();
    s.notDrawn = reader.OpcodesNotDrawn();
    return s;
}

void Print(const std::filesystem::path& path, const Summary& s, bool names)
{
    std::printf("model: %s\n", path.string().c_str());
    std::printf("result: %d\n", s.result);
    if (!s.outcome.reason.empty())
        std::printf("reason: %s\n", s.outcome.reason.c_str());
    if (!s.outcome.problems.empty())
        std::printf("passed over: %s\n", s.outcome.problems.c_str());
    if (s.kind != kModelMdlx && !s.notDrawn.empty()) {
        std::printf("opcodes the table does not draw:\n");
        for (const auto& [op, n] : s.notDrawn) {
            const char* name = BglOpcodeName(op);
            std::printf("  %02X %s: %lld\n", op, name ? name : "(above C0)", static_cast<long long>(n));
        }
    }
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

void Bench(const char* label, const std::filesystem::path& path, ModelListing listing)
{
    std::vector<double> times;
    // Two reads not timed: the first ones pay for the growth of the heap, which holds
    // the last document while the next one is built.
    Summary last = ReadOnce(path, listing);
    last = ReadOnce(path, listing);
    for (int i = 0; i < 7; ++i) {
        last = ReadOnce(path, listing);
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
        const Summary s = ReadOnce(argv[1], ModelListing::None);
        Print(argv[1], s, true);
        std::printf("read: %.2f ms\n", s.ms);
        return s.result ? 0 : 1;
    }
    const auto dir = std::filesystem::temp_directory_path() / "tintora-modelinfo";
    std::filesystem::create_directories(dir);
    const auto write = [](const std::filesystem::path& path, const auto& bytes) {
        if (Result w = WriteFileAtomically(path, bytes); !w) {
            std::fprintf(stderr, "%s\n", w.error.c_str());
            std::exit(1);
        }
    };
    const auto mdlx = dir / "grid100k.mdl";
    write(mdlx, BuildMdlx(MakeGridMdlx(100000)));
    Bench("MDLX 100k triangles", mdlx, ModelListing::None);
    const auto bgl = dir / "grid100k_bgl.mdl";
    write(bgl, MakeGridBgl(100000));
    Bench("BGL 100k triangles (no listing)", bgl, ModelListing::None);
    Bench("BGL 100k triangles (listing written)", bgl, ModelListing::BesideModel);
    std::printf("listing: %lld bytes\n\n",
                static_cast<long long>(std::filesystem::file_size(dir / "grid100k_bgl.OUT")));
    const auto loop = dir / "looping.mdl";
    write(loop, MakeLoopingBgl());
    Bench("BGL looping 59 bytes (no listing)", loop, ModelListing::None);
    Bench("BGL looping 59 bytes (listing written)", loop, ModelListing::BesideModel);
    std::printf("listing: %lld bytes\n", static_cast<long long>(std::filesystem::file_size(dir / "looping.OUT")));
    std::filesystem::remove_all(dir);
    return 0;
}
