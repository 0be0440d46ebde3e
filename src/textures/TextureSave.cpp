#include "textures/TextureSave.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "textures/Bmpdxt.h"
#include "textures/Cbitmapestendido.h"
#include "textures/Dds.h"
#include "textures/Dibs32.h"
#include "textures/Eg_bmp8.h"
#include "textures/TextureTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <sched.h>
#include <thread>

namespace fs = std::filesystem;

const char* const kAlphaNotSupportedQuestion =
    "The current texture format does not support alpha channel.\nWould you like to convert to another format?";
const char* const kDxt1OneBitAlphaQuestion =
    "This texture's alpha channel has levels between opaque and transparent, and DXT1 keeps one bit of alpha: "
    "every pixel below half opacity would become a hole and every other pixel fully opaque.\n"
    "Would you like to convert to another format (DXT5 keeps every alpha level)?";

std::string SaveFailureText(const std::string& name, const std::string& reason)
{
    std::string text =
        "Could not save texture file " + name + ".\nPlease, check if this file is using the read only attribute.";
    if (!reason.empty())
        text += "\n" + reason;
    return text;
}

std::string ForceBmpExtension(const std::string& name)
{
    if (AsciiCase::ToLower(name).find(".bmp") != std::string::npos)
        return name;
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + ".bmp";
    return name.substr(0, dot) + ".bmp";
}

namespace {

thread_local int g_encodedBlocks = 0;

bool IsDxtKind(TextureFormatKind k) { return k == kKindDxt1 || k == kKindDxt3 || k == kKindDxt5; }

bool ReadsAsBmp(const std::string& name)
{
    const TextureReader r = TextureReaderOf(name);
    return r == TextureReader::Bmp || r == TextureReader::BmpOrRaw;
}

// The kind written and the FS70 values of the decision table.
void DecideKind(const TextureSlot& slot, TextureFormatKind kind, const TextureSaveSettings& s, bool kindAsGiven,
                TextureSavePlan& plan)
{
    const int format = kindAsGiven ? 0 : s.savingFormat;
    if (format == 1) {
        plan.kind = kKindDxt1;
        plan.slotFS70 = slot.HasAlpha ? 512u : 256u;
    } else if (format == 2 || (format == 3 && !s.fsxLayout && !IsDxtKind(kind))) {
        // The older simulator has no DXT5 of its own: a texture that is not DXT yet
        // becomes DXT3 there, as with saving format 2.
        plan.kind = kKindDxt3;
        plan.slotFS70 = slot.HasAlpha ? 1024u : 0u;
    } else if (format == 3 && s.fsxLayout) {
        plan.kind = kKindDxt5;
    } else if (IsDxtKind(kind)) {
        plan.kind = kind;
    } else if (kind == kKind8Bit || kind == kKind8BitAlpha || kind == kKind16Bit4444 || kind == kKind32Bit) {
        plan.kind = kind;
    } else {
        // 5-5-5 is read only: it is written as 5-6-5.
        plan.kind = kKind16Bit565;
    }
    if (plan.kind == kKind32Bit)
        plan.slotFS70 = slot.HasAlpha ? 1024u : 0u;
    if (IsDxtKind(plan.kind))
        plan.fileFS70 = plan.kind == kKindDxt5 ? 0u : plan.slotFS70.value_or(slot.FS70Value);
    else
        plan.fileFS70 = plan.slotFS70.value_or(0);
}

}  // namespace

TextureSavePlan PlanTextureSave(const TextureSlot& slot, const std::string& name, TextureFormatKind kind,
                                const TextureSaveSettings& settings, bool kindAsGiven)
{
    TextureSavePlan plan;
    DecideKind(slot, kind, settings, kindAsGiven, plan);
    std::string n = settings.fsxLayout ? name : ForceBmpExtension(name);
    const bool dxt = IsDxtKind(plan.kind);
    // The file must read back as written: DDS data under a name the loader reads as DDS,
    // BMP data (the DXT container included) under a name it reads as BMP.
    if (!(dxt && TextureReaderOf(n) == TextureReader::Dds) && !ReadsAsBmp(n))
        n = ForceBmpExtension(n);
    plan.path = n;
    plan.dds = dxt && TextureReaderOf(n) == TextureReader::Dds;
    if (!plan.dds && !ReadsAsBmp(n))
        plan.error = "The name \"" + n + "\" would be read back as another kind of file";
    return plan;
}

bool HasGradedAlpha(const Surface& surface)
{
    if (surface.format() != SurfaceFormat::Argb32)
        return false;
    const uint8_t* p = surface.bits();
    for (size_t i = 3; i < surface.linearSize(); i += 4)
        if (p[i] != 0 && p[i] != 255)
            return true;
    return false;
}

int LastSaveEncodedBlocks() { return g_encodedBlocks; }

namespace {

// ---- BMP files ----

Result WriteBmpTexture(const std::string& path, TextureFormatKind kind, const Surface& surface, bool automatic,
                       int32_t reserved, uint32_t fs70)
{
    const int w = surface.width(), h = surface.height();
    TDIB dib;
    bool built = false;
    if (kind == kKind8Bit || kind == kKind8BitAlpha) {
        TEdBmp8 c;
        c.SetLargura(w);
        c.SetAltura(h);
        c.CopiaSuperficie(surface.pixels32());
        if (automatic)
            c.ConvertePara8Bits(c.ConvertePara8Bits(-1));
        else
            c.ConvertePara8Bits(reserved);
        if (!c.TemResultado())
            return Result::Failure("The 8-bit conversion gave no picture");
        built = dib.NovaImagem(w, h, 8, false, 256, c.GetPalheta().data(), c.GetImagem().data(), false);
    } else {
        const int bits = kind == kKind32Bit ? 32 : 16;
        const bool alpha = kind != kKind16Bit565;
        const auto [r, g, b] = MasksOfKind(kind);
        const size_t tight = size_t(w) * size_t(bits / 8), row = size_t(BmpRowSize(uint64_t(w), uint64_t(bits)));
        std::vector<uint8_t> packed(tight * size_t(h));
        if (!ConvertToMaskedFormat(w, h, surface.bits(), surface.pitch(), packed.data(), bits, alpha, r, g, b))
            return Result::Failure("The pixels could not be packed");
        std::vector<uint8_t> rows(row * size_t(h), 0);
        for (int y = 0; y < h; ++y)
            std::memcpy(rows.data() + row * size_t(y), packed.data() + tight * size_t(y), tight);
        if (bits == 16) {
            uint8_t masks[12];
            const uint32_t m[3] = {r, g, b};
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 4; ++k)
                    masks[i * 4 + k] = uint8_t(m[i] >> (8 * k));
            built = dib.NovaImagem(w, h, 16, true, 3, masks, rows.data(), false);
        } else {
            dib.SetFS70Value(fs70);
            built = dib.NovaImagem(w, h, 32, false, 0, nullptr, rows.data(), true);
        }
    }
    if (!built)
        return Result::Failure("The picture could not be built");
    return dib.SaveToFile(path);
}

// ---- DXT files ----

unsigned Workers()
{
    static const unsigned workers = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return unsigned(std::max(1, CPU_COUNT(&set)));
        return std::max(1u, std::thread::hardware_concurrency());
    }();
    return workers;
}

// Runs fn(from, to) over [0, n) on a few threads.
template <class Fn>
void Parallel(int n, Fn fn)
{
    const int workers = std::min<int>(int(Workers()), std::max(1, n / 16));
    if (workers <= 1) {
        fn(0, n);
        return;
    }
    std::vector<std::thread> pool;
    for (int i = 1; i < workers; ++i)
        pool.emplace_back(fn, n * i / workers, n * (i + 1) / workers);
    fn(0, n / workers);
    for (auto& t : pool)
        t.join();
}

// The file's blocks flipped top to bottom in the compressed data.
std::vector<uint8_t> FlippedBlocks(const DxtStoredBlocks& s)
{
    auto a = Surface::Create(s.format, s.width, s.height);
    auto b = Surface::Create(s.format, s.width, s.height);
    if (!a || !b)
        return {};
    std::memcpy(a->bits(), s.blocks.data(), std::min(a->linearSize(), s.blocks.size()));
    BltOptions o;
    o.mirrorUpDown = true;
    if (!b->Blt(*a, o))
        return {};
    return std::vector<uint8_t>(b->bits(), b->bits() + b->linearSize());
}

uint32_t HeaderFS70(const std::vector<uint8_t>& header)
{
    if (header.size() < kDxtBmpHeaderSize)
        return 0;
    return uint32_t(header[62]) | uint32_t(header[63]) << 8 | uint32_t(header[64]) << 16 | uint32_t(header[65]) << 24;
}

std::vector<uint8_t> BuildHeader(SurfaceFormat f, int w, int h, bool dds, uint32_t fs70)
{
    if (dds)
        return BuildDds(f, w, h, {});
    return DxtBmpHeader(f, w, h, fs70, DxtLinearSize(f, w, h));
}

// Writes the surface as DXT. With `state` holding the file's blocks of the same format
// and size, only blocks whose pixels differ from what they were last encoded from (or,
// for a block no save encoded, from what its stored bytes decode to) are encoded; on
// success to the slot's own file (`commit`) the state takes the blocks just written.
Result WriteDxt(const TextureSavePlan& plan, const Surface& surface, const TextureSaveSettings& settings,
                std::shared_ptr<DxtSaveState>& state, bool commit)
{
    const SurfaceFormat f = DxtFormatOfKind(plan.kind);
    const int w = surface.width(), h = surface.height();
    const size_t linear = DxtLinearSize(f, w, h), bb = DxtBlockBytes(f);
    const int bw = std::max(1, (w + 3) / 4), bh = std::max(1, (h + 3) / 4);
    const bool mirrored = !plan.dds && !settings.topDown;
    const DxtStoredBlocks* prior = state && state->stored ? state->stored.get() : nullptr;
    bool blockwise = prior && prior->format == f && prior->width == w && prior->height == h &&
                     prior->blocks.size() == linear && (h % 4 == 0 || h < 4);
    // The stored blocks in the row order of the file to write.
    std::vector<uint8_t> flipped;
    if (blockwise && prior->mirrored != mirrored) {
        flipped = FlippedBlocks(*prior);
        blockwise = flipped.size() == linear;
    }

    std::vector<uint8_t> header;
    if (blockwise && prior->dds == plan.dds && !prior->header.empty() &&
        (plan.dds || f == SurfaceFormat::Dxt5 || HeaderFS70(prior->header) == plan.fileFS70))
        header = prior->header;
    else
        header = BuildHeader(f, w, h, plan.dds, plan.fileFS70);
    const size_t at = header.size();
    std::vector<uint8_t> file(at + linear);
    std::memcpy(file.data(), header.data(), at);
    uint8_t* blocks = file.data() + at;

    // The changed blocks, in picture block coordinates (row-major), to copy into the state.
    std::vector<uint8_t> changed;
    std::atomic<int> encoded{0};
    if (blockwise) {
        std::memcpy(blocks, flipped.empty() ? prior->blocks.data() : flipped.data(), linear);
        changed.assign(size_t(bw) * size_t(bh), 0);
        const uint8_t* now = surface.bits();
        const size_t pitch = surface.pitch();
        const auto& savedFrom = state->savedFrom;
        Parallel(bh, [&](int from, int to) {
            std::vector<uint8_t> band(size_t(bw) * 64);
            uint8_t decoded[64];
            int count = 0;
            for (int by = from; by < to; ++by) {
                const int rows = std::min(4, h - 4 * by);
                const int fy = mirrored ? bh - 1 - by : by;
                uint8_t* flags = changed.data() + size_t(by) * size_t(bw);
                for (int bx = 0; bx < bw; ++bx) {
                    const int cols = std::min(4, w - 4 * bx);
                    const size_t x0 = size_t(bx) * 16;
                    // What the block was last encoded from, else what its stored bytes
                    // decode to (rows of 16 bytes, in the file's row order).
                    const auto it = savedFrom.find(uint32_t(by) * uint32_t(bw) + uint32_t(bx));
                    const bool kept = it != savedFrom.end();
                    if (!kept)
                        DxtDecode(f, blocks + (size_t(fy) * size_t(bw) + size_t(bx)) * bb, 4, 4, decoded, 16);
                    const uint8_t* was = kept ? it->second.data() : decoded;
                    bool same = true;
                    for (int k = 0; k < rows && same; ++k) {
                        const int y = 4 * by + k;
                        const int r = kept || !mirrored ? k : (h - 1 - y) - 4 * fy;
                        same = std::memcmp(now + pitch * size_t(y) + x0, was + size_t(r) * 16, size_t(cols) * 4) == 0;
                    }
                    flags[bx] = same ? 0 : 1;
                }
                // Each run of changed blocks is encoded in one call; blocks are encoded
                // on their own, so this gives what block by block would.
                for (int b0 = 0; b0 < bw;) {
                    if (!flags[b0]) {
                        ++b0;
                        continue;
                    }
                    int b1 = b0;
                    while (b1 < bw && flags[b1])
                        ++b1;
                    const int cols = std::min(4 * (b1 - b0), w - 4 * b0);
                    const size_t x0 = size_t(b0) * 16;
                    uint8_t* dest = blocks + (size_t(fy) * size_t(bw) + size_t(b0)) * bb;
                    if (!mirrored) {
                        DxtEncode(f, now + pitch * size_t(4 * by) + x0, cols, rows, pitch, dest, settings.dxt);
                    } else {
                        // The rows as the file stores them: bottom row of the band first.
                        const size_t bandPitch = size_t(cols) * 4;
                        for (int k = 0; k < rows; ++k)
                            std::memcpy(band.data() + bandPitch * size_t(k),
                                        now + pitch * size_t(4 * by + rows - 1 - k) + x0, bandPitch);
                        DxtEncode(f, band.data(), cols, rows, bandPitch, dest, settings.dxt);
                    }
                    count += b1 - b0;
                    b0 = b1;
                }
            }
            encoded += count;
        });
    } else {
        std::string why;
        auto out = Surface::Create(f, w, h, &why);
        if (!out)
            return Result::Failure(why);
        BltOptions o;
        o.mirrorUpDown = mirrored;
        o.dxt = settings.dxt;
        if (!out->Blt(surface, o, &why))
            return Result::Failure(why);
        std::memcpy(blocks, out->bits(), linear);
        encoded = bw * bh;
    }
    g_encodedBlocks = encoded;

    if (Result r = WriteFileAtomically(plan.path, file); !r)
        return r;
    if (!commit)
        return Result::Success();

    auto stored = std::make_shared<DxtStoredBlocks>();
    stored->format = f;
    stored->width = w;
    stored->height = h;
    stored->mirrored = mirrored;
    stored->dds = plan.dds;
    stored->header = std::move(header);
    stored->blocks.assign(blocks, blocks + linear);
    if (blockwise) {
        // The pixels each re-encoded block came from: the next save compares with them,
        // so a block saved once and not painted since is not encoded again.
        const size_t pitch = surface.pitch();
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                if (!changed[size_t(by) * size_t(bw) + size_t(bx)])
                    continue;
                std::array<uint8_t, 64>& from = state->savedFrom[uint32_t(by) * uint32_t(bw) + uint32_t(bx)];
                from.fill(0);
                const int cols = std::min(4, w - 4 * bx);
                for (int k = 0; k < std::min(4, h - 4 * by); ++k)
                    std::memcpy(from.data() + size_t(k) * 16, surface.bits() + pitch * size_t(4 * by + k) + size_t(bx) * 16,
                                size_t(cols) * 4);
            }
    } else {
        state = std::make_shared<DxtSaveState>();
    }
    state->stored = std::move(stored);
    return Result::Success();
}

bool SameFile(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::error_code e1, e2;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, e1), e1);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, e2), e2);
    return !e1 && !e2 && ca == cb;
}

}  // namespace

bool SavesToOwnFile(const TextureSlot& slot, const std::string& name, TextureFormatKind kind,
                    const TextureSaveSettings& settings, bool kindAsGiven)
{
    const TextureSavePlan plan = PlanTextureSave(slot, name, kind, settings, kindAsGiven);
    const TextureSavePlan own = PlanTextureSave(slot, slot.FileName, kind, settings, kindAsGiven);
    return plan.error.empty() && own.error.empty() && SameFile(plan.path, own.path);
}

Result SaveTexture(TextureSlot& slot, const std::string& name, TextureFormatKind kind, bool automatic,
                   int32_t reserved, const TextureSaveSettings& settings, bool kindAsGiven)
{
    g_encodedBlocks = 0;
    if (!slot.SystemSurface || slot.SystemSurface->format() != SurfaceFormat::Argb32)
        return Result::Failure("The texture has no picture");
    const TextureSavePlan plan = PlanTextureSave(slot, name, kind, settings, kindAsGiven);
    if (!plan.error.empty())
        return Result::Failure(plan.error);
    const bool ownFile = SavesToOwnFile(slot, name, kind, settings, kindAsGiven);

    Surface& surface = *slot.SystemSurface;
    if (!surface.Lock())
        return Result::Failure("The texture surface could not be locked");
    Result r;
    if (IsDxtKind(plan.kind)) {
        r = WriteDxt(plan, surface, settings, slot.DxtState, ownFile);
    } else {
        r = WriteBmpTexture(plan.path, plan.kind, surface, automatic, reserved, plan.fileFS70);
        if (r && ownFile)
            slot.DxtState.reset();
    }
    surface.Unlock();
    if (!r)
        return r;
    if (plan.slotFS70)
        slot.FS70Value = *plan.slotFS70;
    if (plan.kind == kKind32Bit)
        slot.HasFS70 = true;
    if (ownFile)
        slot.Modified = false;
    return r;
}

PixelFormatButton ButtonOfKind(TextureFormatKind kind)
{
    switch (kind) {
    case kKind8Bit:
    case kKind8BitAlpha: return PixelFormatButton::Bpp8;
    case kKind16Bit565:
    case kKind16Bit4444:
    case kKind16Bit555: return PixelFormatButton::Bpp16;
    case kKindDxt1: return PixelFormatButton::Dxt1;
    case kKindDxt3: return PixelFormatButton::Dxt3;
    case kKindDxt5: return PixelFormatButton::Dxt5;
    default: return PixelFormatButton::Bpp32;
    }
}

FormatChoice ChoiceOf(PixelFormatButton button, bool alpha, bool automatic, int32_t reserved)
{
    FormatChoice c;
    switch (button) {
    case PixelFormatButton::Bpp8:
        c.kind = alpha ? kKind8BitAlpha : kKind8Bit;
        c.automatic = alpha && automatic;
        c.reserved = alpha && !automatic ? std::clamp(reserved, 0, 255) : 0;
        break;
    case PixelFormatButton::Bpp16: c.kind = alpha ? kKind16Bit4444 : kKind16Bit565; break;
    case PixelFormatButton::Bpp32: c.kind = kKind32Bit; break;
    case PixelFormatButton::Dxt1: c.kind = kKindDxt1; break;
    case PixelFormatButton::Dxt3: c.kind = kKindDxt3; break;
    case PixelFormatButton::Dxt5: c.kind = kKindDxt5; break;
    }
    return c;
}

SavePreparation PrepareTextureSave(TextureSlot& slot, int n, bool quiet, const TextureSaveSettings& settings,
                                   const TextureSaveHooks& hooks)
{
    SavePreparation p;
    p.kind = slot.Kind;
    if (!slot.HasAlpha || !slot.SystemSurface)
        return p;
    if (slot.Kind == kKind8BitAlpha)
        p.automatic = true;
    const TextureFormatKind written = PlanTextureSave(slot, slot.FileName, slot.Kind, settings).kind;
    std::optional<SaveQuestion> question;
    TextureFormatKind suggested = slot.Kind;
    if (written == kKind8Bit || written == kKind16Bit565) {
        question = SaveQuestion::AlphaNotSupported;
    } else if (written == kKindDxt1 && HasGradedAlpha(*slot.SystemSurface)) {
        question = SaveQuestion::Dxt1OneBitAlpha;
        suggested = kKindDxt5;
    }
    if (!question)
        return p;
    if (quiet) {
        p.write = false;
        return p;
    }
    if (!hooks.ask || !hooks.ask(*question, n) || !hooks.chooseFormat)
        return p;
    if (const std::optional<FormatChoice> c = hooks.chooseFormat(n, suggested)) {
        slot.Kind = c->kind;
        p.kind = c->kind;
        p.automatic = c->automatic;
        p.reserved = c->reserved;
        p.kindAsGiven = true;
    }
    return p;
}

SaveAllOutcome SaveAllTextures(TextureTable& table, const std::function<bool(int slot)>& alsoWrite, bool quiet,
                               const TextureSaveSettings& settings, const TextureSaveHooks& hooks)
{
    SaveAllOutcome out;
    const int count = table.TextureCount();
    for (int i = 0; i < count; ++i) {
        if (i == table.EnvSlot())
            continue;
        if (hooks.progress)
            hooks.progress(i * 100 / count);
        TextureSlot* s = table.Slot(i);
        if (!s || s->Failed || !s->SystemSurface)
            continue;
        if (!s->Modified && !(alsoWrite && alsoWrite(i)))
            continue;
        const SavePreparation p = PrepareTextureSave(*s, i, quiet, settings, hooks);
        if (!p.write) {
            ++out.deferred;
            continue;
        }
        if (Result r = SaveTexture(*s, s->FileName, p.kind, p.automatic, p.reserved, settings, p.kindAsGiven); r) {
            ++out.written;
            out.writtenSlots.push_back(i);
        } else {
            ++out.failed;
            if (hooks.showError)
                hooks.showError(SaveFailureText(s->FileName, r.error));
        }
    }
    return out;
}
