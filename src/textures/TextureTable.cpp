#include "textures/TextureTable.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/Memory.h"
#include "platform/NameResolver.h"
#include "platform/Processors.h"
#include "textures/Cbitmapestendido.h"
#include "textures/TextureFallbacks.h"

#include <algorithm>
#include <functional>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace {
constexpr const char* kFileNotFound = "File not found";
}  // namespace

const char* const kTextureTableFullText =
    "The available memory for texture storing is full.\n All further texture reading will be ignored. Please, "
    "save your model and open it again.";

// ---- pixel routines ----

int RoundToPowerOfTwo(int size)
{
    if (size <= 0)
        return 0;
    float f = std::log2(float(size));
    const float whole = std::floor(f);
    if (f - whole >= 0.5f)
        f = whole + 1.0f;
    return 1 << int(std::floor(f));
}

void StretchNearest(const uint8_t* src, int srcWidth, int srcHeight, size_t srcPitch, uint8_t* dst, int dstWidth,
                    int dstHeight, size_t dstPitch)
{
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    std::vector<uint32_t> columns(static_cast<size_t>(dstWidth));
    for (int x = 0; x < dstWidth; ++x)
        columns[size_t(x)] = uint32_t((int64_t(x) * srcWidth) / dstWidth);
    int previous = -1;
    for (int y = 0; y < dstHeight; ++y) {
        const int sy = int((int64_t(y) * srcHeight) / dstHeight);
        uint8_t* out = dst + dstPitch * size_t(y);
        if (sy == previous) {
            std::memcpy(out, out - dstPitch, size_t(dstWidth) * 4);
            continue;
        }
        const uint8_t* in = src + srcPitch * size_t(sy);
        if (srcWidth == dstWidth) {
            std::memcpy(out, in, size_t(dstWidth) * 4);
        } else {
            for (int x = 0; x < dstWidth; ++x)
                std::memcpy(out + size_t(x) * 4, in + size_t(columns[size_t(x)]) * 4, 4);
        }
        previous = sy;
    }
}

int AnalyseColorMask(uint32_t mask, int* shift)
{
    int s = 0, width = 0;
    if (mask) {
        while (!(mask & 1u)) {
            mask >>= 1;
            ++s;
        }
        while (mask & 1u) {
            mask >>= 1;
            ++width;
        }
    }
    if (shift)
        *shift = s;
    return width;
}

namespace {

struct Field {
    int shift = 0;
    int width = 0;
    uint32_t mask = 0;
};

bool Fields(int bitCount, bool withAlpha, uint32_t r, uint32_t g, uint32_t b, Field out[4])
{
    if (bitCount != 16 && bitCount != 32)
        return false;
    const uint32_t all = bitCount == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    const uint32_t masks[4] = {b, g, r, withAlpha ? (all ^ (r | g | b)) : 0u};
    for (int i = 0; i < 4; ++i) {
        out[i].mask = masks[i] & all;
        if (i < 3 && !out[i].mask)
            return false;
        out[i].width = std::min(8, AnalyseColorMask(out[i].mask, &out[i].shift));
    }
    return true;
}

}  // namespace

bool ConvertToMaskedFormat(int width, int height, const uint8_t* bgra, size_t pitch, uint8_t* dst, int bitCount,
                           bool withAlpha, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    Field f[4];
    if (!bgra || !dst || width <= 0 || height <= 0 || !Fields(bitCount, withAlpha, redMask, greenMask, blueMask, f))
        return false;
    const size_t bytes = size_t(bitCount / 8);
    for (int q = 0; q < height; ++q) {
        const uint8_t* in = bgra + pitch * size_t(height - 1 - q);
        uint8_t* out = dst + size_t(width) * bytes * size_t(q);
        for (int x = 0; x < width; ++x) {
            uint32_t word = 0;
            for (int c = 0; c < 4; ++c) {
                if (!f[c].width)
                    continue;
                const uint32_t divisor = 256u >> f[c].width;
                word |= ((uint32_t(in[x * 4 + c]) / divisor) << f[c].shift) & f[c].mask;
            }
            for (size_t k = 0; k < bytes; ++k)
                out[size_t(x) * bytes + k] = uint8_t(word >> (8 * k));
        }
    }
    return true;
}

bool ConvertFromMaskedFormat(int width, int height, const uint8_t* src, uint8_t* bgra, size_t pitch, int bitCount,
                             bool withAlpha, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    Field f[4];
    if (!src || !bgra || width <= 0 || height <= 0 || !Fields(bitCount, withAlpha, redMask, greenMask, blueMask, f))
        return false;
    const size_t bytes = size_t(bitCount / 8);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + size_t(width) * bytes * size_t(height - 1 - y);
        uint8_t* out = bgra + pitch * size_t(y);
        for (int x = 0; x < width; ++x) {
            uint32_t word = 0;
            for (size_t k = 0; k < bytes; ++k)
                word |= uint32_t(in[size_t(x) * bytes + k]) << (8 * k);
            for (int c = 0; c < 4; ++c) {
                if (!f[c].width) {
                    out[x * 4 + c] = 255;
                    continue;
                }
                const uint32_t factor = 255u / ((1u << f[c].width) - 1u);
                out[x * 4 + c] = uint8_t(std::min<uint32_t>(255u, ((word & f[c].mask) >> f[c].shift) * factor));
            }
        }
    }
    return true;
}

// ---- lookup ----

namespace {

// The name with ".dds" and ".bmp" swapped, empty for any other extension.
std::string SwappedExtension(const std::string& name)
{
    if (name.size() < 4)
        return {};
    const std::string ext = AsciiCase::ToLower(name.substr(name.size() - 4));
    const std::string stem = name.substr(0, name.size() - 4);
    const bool upper = name[name.size() - 3] >= 'A' && name[name.size() - 3] <= 'Z';
    if (ext == ".dds")
        return stem + (upper ? ".BMP" : ".bmp");
    if (ext == ".bmp")
        return stem + (upper ? ".DDS" : ".dds");
    return {};
}

// The folder that links of textures found below `base` may lead into: the simulator
// folder when `base` lies inside it, else `base` itself.
std::filesystem::path LinkBound(const std::filesystem::path& base, const std::filesystem::path& fsPath)
{
    if (!fsPath.empty() && NameResolver::IsInside(fsPath, base))
        return fsPath;
    return base;
}

std::filesystem::path FindAt(const std::filesystem::path& base, const std::string& prefix, const std::string& name,
                             const TextureLookup& lookup)
{
    if (base.empty())
        return {};
    std::error_code ec;
    if (!std::filesystem::is_directory(base, ec))
        return {};
    const std::string swapped = SwappedExtension(name);
    const bool bmpFirst = !lookup.fsxLayout && !swapped.empty() && AsciiCase::ToLower(swapped).ends_with(".bmp");
    const std::filesystem::path bound = LinkBound(base, lookup.fsPath);
    for (const std::string& candidate : {bmpFirst ? swapped : name, bmpFirst ? name : swapped}) {
        if (candidate.empty())
            continue;
        const NameResolver::Resolved r = NameResolver::Resolve(base, prefix + candidate, bound);
        if (r.found() && std::filesystem::is_regular_file(r.path, ec))
            return std::filesystem::absolute(r.path, ec);
    }
    return {};
}

// Why the lookup found nothing when the variation's or the model's folder holds a file
// of that name that is a link leading out of the simulator folder (never read); empty
// otherwise.
std::string LinkedOutsideNote(const TextureLookup& lookup, const std::string& name)
{
    std::error_code ec;
    for (const std::filesystem::path& folder : {lookup.currentTextureFolder, lookup.modelFolder}) {
        if (folder.empty())
            continue;
        for (const std::string& candidate : {name, SwappedExtension(name)}) {
            if (candidate.empty() || candidate.find_first_of("/\\") != std::string::npos)
                continue;
            const std::filesystem::path taken = NameResolver::FindEntry(folder, candidate);
            const std::filesystem::path bound = LinkBound(folder, lookup.fsPath);
            if (taken.empty() || !std::filesystem::is_symlink(std::filesystem::symlink_status(taken, ec)) ||
                !std::filesystem::exists(taken, ec) || NameResolver::IsInside(bound, taken))
                continue;
            return "\"" + taken.string() + "\" is a link to \"" +
                   std::filesystem::weakly_canonical(taken, ec).string() + "\", outside " +
                   (bound == lookup.fsPath ? std::string("the simulator folder") : "the folder \"" + bound.string() + "\"") +
                   "; it is not read";
        }
    }
    return {};
}

// One place of the lookup: the folder `base`, names looked up below it with `prefix`.
struct PlaceToLook {
    TexturePlace place;
    std::filesystem::path base;
    const char* prefix;
};

std::vector<PlaceToLook> PlacesOf(const TextureLookup& lookup)
{
    std::vector<PlaceToLook> places;
    places.push_back({TexturePlace::Variation, lookup.currentTextureFolder, ""});
    if (lookup.fsxLayout && !lookup.currentTextureFolder.empty()) {
        const std::vector<std::filesystem::path> read =
            lookup.fallbacks ? std::vector<std::filesystem::path>{}
                             : ReadTextureFallbacks(lookup.currentTextureFolder, lookup.fsPath).folders;
        for (const std::filesystem::path& f : lookup.fallbacks ? *lookup.fallbacks : read)
            places.push_back({TexturePlace::Fallback, f, ""});
    }
    places.push_back({TexturePlace::Model, lookup.modelFolder, ""});
    if (!lookup.modelFolder.empty()) {
        std::filesystem::path parent = lookup.modelFolder.lexically_normal();
        if (!parent.has_filename())
            parent = parent.parent_path();
        places.push_back({TexturePlace::Base, parent.parent_path(), "texture\\"});
    }
    places.push_back({TexturePlace::Simulator, lookup.fsPath, "texture\\"});
    return places;
}

}  // namespace

void ReadLookupFallbacks(TextureLookup& lookup, bool log)
{
    lookup.fallbacks.emplace();
    if (!lookup.fsxLayout || lookup.currentTextureFolder.empty())
        return;
    TextureFallbacks read = ReadTextureFallbacks(lookup.currentTextureFolder, lookup.fsPath);
    lookup.fallbacks = std::move(read.folders);
    if (log && !read.notFollowed.empty())
        DebugLog::Lines(read.notFollowed);
}

std::vector<std::pair<TexturePlace, std::filesystem::path>> TextureLookupFolders(const TextureLookup& lookup)
{
    std::vector<std::pair<TexturePlace, std::filesystem::path>> folders;
    std::error_code ec;
    for (const PlaceToLook& p : PlacesOf(lookup)) {
        if (p.base.empty() || !std::filesystem::is_directory(p.base, ec))
            continue;
        if (!*p.prefix) {
            folders.emplace_back(p.place, p.base);
            continue;
        }
        const NameResolver::Resolved r = NameResolver::Resolve(p.base, p.prefix, LinkBound(p.base, lookup.fsPath));
        if (r.found() && std::filesystem::is_directory(r.path, ec))
            folders.emplace_back(p.place, r.path);
    }
    return folders;
}

void TextureTable::SetLookup(TextureLookup lookup)
{
    if (!lookup.fallbacks)
        ReadLookupFallbacks(lookup, true);
    lookup_ = std::move(lookup);
}

std::filesystem::path TextureTable::FindTextureFile(const std::string& name) const
{
    return FindTexture(lookup_, name);
}

FoundTexture LookUpTexture(const TextureLookup& lookup, const std::string& name)
{
    if (name.empty() || !NameResolver::IsSafeName(name))
        return {};
    for (const PlaceToLook& p : PlacesOf(lookup))
        if (std::filesystem::path found = FindAt(p.base, p.prefix, name, lookup); !found.empty())
            return {std::move(found), p.place};
    return {};
}

std::filesystem::path FindTexture(const TextureLookup& lookup, const std::string& name)
{
    return LookUpTexture(lookup, name).path;
}

TextureSaveFile SaveFileFor(const TextureLookup& lookup, const std::string& modelName, const FoundTexture& found)
{
    TextureSaveFile out;
    out.path = found.path;
    if (!lookup.textureFolderRefused.empty()) {
        out.refused = lookup.textureFolderRefused;
        return out;
    }
    if (lookup.currentTextureFolder.empty())
        return out;
    std::error_code ec;
    // Found in the variation's own folder: written where it is.
    if (found.place == TexturePlace::Variation)
        return out;
    // Elsewhere (a fallback folder too, which other variations read): a new file of the
    // variation, named as the model names it, in the found file's format (".dds" and
    // ".bmp" names find each other).
    std::string name = modelName;
    const std::string foundExt = found.path.extension().string();
    if (AsciiCase::ToLower(foundExt) != AsciiCase::ToLower(std::filesystem::path(name).extension().string())) {
        const std::string swapped = SwappedExtension(name);
        if (!swapped.empty())
            name = name.substr(0, name.size() - 4) + foundExt;
    }
    const NameResolver::Resolved r =
        NameResolver::Resolve(lookup.currentTextureFolder, name, LinkBound(lookup.currentTextureFolder, lookup.fsPath));
    if (r.refused()) {
        out.path = std::filesystem::absolute(lookup.currentTextureFolder / name, ec);
        // Taken by a link that leads out of the simulator folder (else the lookup had
        // found it there), or by a link to nothing.
        const std::filesystem::path taken =
            NameResolver::FindEntry(lookup.currentTextureFolder, std::filesystem::path(name).filename().string());
        if (!taken.empty() && std::filesystem::is_symlink(std::filesystem::symlink_status(taken, ec)))
            out.refused = "\"" + taken.string() + "\" is a link to \"" +
                          std::filesystem::weakly_canonical(taken, ec).string() +
                          "\", outside the simulator folder; it is not replaced";
        else
            out.refused = "The name \"" + name + "\" cannot be made in the variation's texture folder \"" +
                          lookup.currentTextureFolder.string() + "\"";
        return out;
    }
    out.path = std::filesystem::absolute(r.path, ec);
    return out;
}

// ---- loading ----

struct TextureTable::Decoded {
    Result result;
    TextureSlot slot;
};

namespace {

// Reads the file into a surface of power-of-two sides: the loader's own picture when its
// sides are powers of two already (no second copy of a big texture), else a stretched
// copy, the loader's picture freed at once.
Result DecodeFile(const std::filesystem::path& path, bool topDown, std::unique_ptr<Surface>& surface,
                  CBitmapEstendido& loader, TextureDiskState& disk)
{
    if (!IsTextureFileName(path.string()))
        return loader.Carrega(path, 0, topDown);  // refused by its name
    Result r;
    {
        std::vector<uint8_t> bytes;
        const DiskStamp before = DiskStampOf(path);
        if (r = ReadWholeFile(path, bytes); !r)
            return r;
        disk = DiskStateOfRead(path, before, bytes);
        r = loader.CarregaDados(path.string(), bytes, 0, topDown);
    }
    if (!r)
        return r;
    if (!loader.Bitmap || loader.Bitmap->width() <= 0 || loader.Bitmap->height() <= 0)
        return Result::Failure("the picture is empty");
    const int pw = loader.Bitmap->width(), ph = loader.Bitmap->height();
    const int w = RoundToPowerOfTwo(pw), h = RoundToPowerOfTwo(ph);
    loader.Dib = TDIB();  // the file's rows are in the picture now
    if (w == pw && h == ph && loader.Bitmap->format() == SurfaceFormat::Argb32) {
        surface = std::move(loader.Bitmap);
        return Result::Success();
    }
    Result made;
    surface = Surface::Create(SurfaceFormat::Argb32, w, h, &made);
    if (!surface)
        return made;
    const Surface& pic = *loader.Bitmap;
    StretchNearest(pic.bits(), pic.width(), pic.height(), pic.pitch(), surface->bits(), w, h, surface->pitch());
    loader.Bitmap.reset();
    return Result::Success();
}

Result LoadFoundTexture(const std::filesystem::path& path, const TextureRequest& request, TextureSlot& slot)
{
    std::unique_ptr<Surface> surface;
    std::shared_ptr<DxtStoredBlocks> blocks;
    {
        CBitmapEstendido loader;
        Result r = DecodeFile(path, request.topDown, surface, loader, slot.DiskState);
        if (!r)
            return r;
        slot.Kind = loader.Kind;
        slot.HasAlpha = loader.HasAlpha;
        slot.FS70Value = loader.FS70Value;
        slot.HasFS70 = loader.HasFS70;
        slot.ZeroAlphaBytes = loader.AlphaBytesZero;
        slot.PcxFile = loader.PcxFile;
        blocks = std::move(loader.DxtBlocks);
    }
    slot.SystemSurface = std::move(surface);
    slot.Width = slot.SystemSurface->width();
    slot.Height = slot.SystemSurface->height();
    slot.ListIndex = request.listIndex;
    // The file's data stays for the save: its blocks where the size is the slot's, else
    // what the save needs to write every level, face and header field the file had at
    // the slot's size.
    if (blocks) {
        slot.DxtState = std::make_shared<DxtSaveState>();
        slot.DxtState->stored = std::move(blocks);
    }
    blocks.reset();
    // The smaller mipmap levels are made here, on the loading thread, so the first draw
    // only uploads.
    slot.D3DTexture = std::make_shared<render3d::Texture>();
    slot.D3DTexture->SetSource(slot.SystemSurface->bits(), slot.Width, slot.Height, int(slot.SystemSurface->pitch()));
    if (!slot.D3DTexture->BuildLevels())
        return Result::Failure(std::string(kNotEnoughMemory) + " for the texture's mipmap levels");
    return Result::Success();
}

}  // namespace

namespace {

// Reads the found file into the slot, memory failures and exceptions turned into the
// load's reason; a failed load leaves nothing in the slot but the file's name.
Result LoadGuarded(const std::function<Result()>& load, TextureSlot& slot)
{
    Result r;
    try {
        r = load();
    } catch (const std::bad_alloc&) {
        r = Result::Failure(kNotEnoughMemory);
    } catch (const std::exception& e) {
        r = Result::Failure(e.what());
    }
    if (!r) {
        const std::string name = slot.FileName;
        slot = TextureSlot{};
        slot.ThumbName = slot.FileName = name;
    }
    return r;
}

}  // namespace

Result LoadTexture(const TextureLookup& lookup, const TextureRequest& request, TextureSlot& slot)
{
    return LoadGuarded(
        [&] {
            const FoundTexture found = LookUpTexture(lookup, request.name);
            const std::filesystem::path& path = found.path;
            if (path.empty()) {
                const std::string note = LinkedOutsideNote(lookup, request.name);
                return Result::Failure(note.empty() ? std::string(kFileNotFound)
                                                    : std::string(kFileNotFound) + ": " + note);
            }
            slot.ThumbName = slot.FileName = path.string();
            Result r = LoadFoundTexture(path, request, slot);
            if (r) {
                const TextureSaveFile save = SaveFileFor(lookup, request.name, found);
                slot.FileName = save.path.string();
                slot.SaveRefused = save.refused;
            }
            return r;
        },
        slot);
}

Result LoadTextureFile(const TextureLookup& lookup, const std::filesystem::path& file, const TextureRequest& request,
                       TextureSlot& slot)
{
    return LoadGuarded(
        [&] {
            std::error_code ec;
            const std::filesystem::path folder = file.parent_path();
            const NameResolver::Resolved r =
                NameResolver::Resolve(folder, file.filename().string(), LinkBound(folder, lookup.fsPath));
            if (!r.found() || !std::filesystem::is_regular_file(r.path, ec))
                return Result::Failure(kFileNotFound);
            const std::filesystem::path path = std::filesystem::absolute(r.path, ec);
            slot.ThumbName = slot.FileName = path.string();
            return LoadFoundTexture(path, request, slot);
        },
        slot);
}

TextureTable::Decoded TextureTable::Decode(const TextureRequest& request) const
{
    Decoded d;
    d.result = LoadTexture(lookup_, request, d.slot);
    return d;
}

// ---- what did not load ----

std::string TextureFailureText(const std::vector<TextureFailure>& failures)
{
    if (failures.empty())
        return {};
    // A box stays readable: the first lines, then how many more (the log has them all).
    constexpr size_t kShown = 20;
    std::vector<const TextureFailure*> told;
    for (const TextureFailure& f : failures)
        if (f.shown)
            told.push_back(&f);
    if (told.empty())
        return {};
    std::string text = told.size() == 1 ? "This texture could not be loaded:\n" : "These textures could not be loaded:\n";
    for (size_t i = 0; i < told.size() && i < kShown; ++i)
        text += "\n" + told[i]->name + ": " + told[i]->reason;
    if (told.size() > kShown)
        text += "\n... and " + std::to_string(told.size() - kShown) + " more (see tintora.dbg)";
    return text;
}

std::vector<std::string> TextureTable::TakeMessages()
{
    std::vector<std::string> out = std::exchange(messages_, {});
    if (!failures_.empty()) {
        std::vector<std::string> lines{"Textures not loaded:"};
        for (const TextureFailure& f : failures_)
            lines.push_back(f.name + ": " + f.reason);
        DebugLog::Lines(lines);
        if (std::string text = TextureFailureText(failures_); !text.empty())
            out.push_back(std::move(text));
        failures_.clear();
    }
    return out;
}

// ---- the table ----

TextureTable::TextureTable() = default;

void TextureTable::Clear()
{
    for (TextureSlot& s : slots_) {
        if (s.D3DTexture)
            s.D3DTexture->DetachSource();
        s = TextureSlot{};
    }
    count_ = 0;
    envSlot_ = -1;
    failures_.clear();
}

TextureSlot* TextureTable::Slot(int n)
{
    return n >= 0 && n < count_ ? &slots_[size_t(n)] : nullptr;
}

const TextureSlot* TextureTable::Slot(int n) const
{
    return n >= 0 && n < count_ ? &slots_[size_t(n)] : nullptr;
}

std::shared_ptr<render3d::Texture> TextureTable::DrawnTexture(int n) const
{
    const TextureSlot* s = Slot(n);
    if (!s || n == envSlot_ || s->Failed)
        return nullptr;
    return s->D3DTexture;
}

std::shared_ptr<render3d::Texture> TextureTable::EnvironmentTexture() const
{
    const TextureSlot* s = Slot(envSlot_);
    return s ? s->D3DTexture : nullptr;
}

bool TextureTable::CheckTextureTableSpace(bool environment)
{
    const bool room = envSlot_ < 0 && count_ < (environment ? kTextureSlots : kMaxFileTextures);
    if (room) {
        // The environment picture's own slot says nothing about file textures: only a
        // file texture that finds room again re-arms the message.
        if (!environment)
            fullShown_ = false;
        return true;
    }
    if (!fullShown_) {
        fullShown_ = true;
        messages_.push_back(kTextureTableFullText);
    }
    return false;
}

int TextureTable::Place(const TextureRequest& request, Decoded&& d)
{
    if (!CheckTextureTableSpace(false))
        return -1;
    const int n = count_;
    TextureSlot& s = slots_[size_t(n)];
    if (s.D3DTexture)
        s.D3DTexture->DetachSource();
    s = TextureSlot{};
    s.ListIndex = request.listIndex;
    s.FileName = s.ThumbName = request.name;
    if (request.reference) {
        s.Reflective = request.reference->reflective;
        s.IsNight = request.reference->isNight;
        const int night = request.reference->nightIndex;
        s.NightSlot = night >= 0 && night < kMaxFileTextures ? night : -1;
    }
    ++count_;
    if (!d.result || !d.slot.SystemSurface) {
        s.Failed = true;
        if (!d.slot.FileName.empty())
            s.FileName = s.ThumbName = d.slot.FileName;
        s.FailReason = d.result ? std::string("The file holds no picture") : d.result.error;
        const std::string file = std::filesystem::path(s.FileName).filename().string();
        // Without a file the simulator draws its panels ("$" names) itself, and takes its
        // own environment picture.
        const size_t slash = request.name.find_last_of("/\\");
        const bool dollar = request.name.compare(slash == std::string::npos ? 0 : slash + 1, 1, "$") == 0;
        const bool simulatorMakesIt =
            d.result.error == kFileNotFound && (dollar || (request.reference && request.reference->environment));
        failures_.push_back({file.empty() ? request.name : file, s.FailReason, !simulatorMakesIt});
        return -1;
    }
    s.SystemSurface = std::move(d.slot.SystemSurface);
    s.D3DTexture = std::move(d.slot.D3DTexture);
    s.Width = d.slot.Width;
    s.Height = d.slot.Height;
    s.ThumbName = d.slot.ThumbName;
    s.FileName = d.slot.FileName;
    s.SaveRefused = d.slot.SaveRefused;
    s.Kind = d.slot.Kind;
    s.FS70Value = d.slot.FS70Value;
    s.HasFS70 = d.slot.HasFS70;
    s.ZeroAlphaBytes = d.slot.ZeroAlphaBytes;
    s.PcxFile = d.slot.PcxFile;
    s.DxtState = std::move(d.slot.DxtState);
    s.DiskState = std::move(d.slot.DiskState);
    s.HasAlpha = TextureHasAlpha(n);
    return n;
}

int TextureTable::AddTexture(const TextureRequest& request)
{
    if (!CheckTextureTableSpace(false))
        return -1;
    return Place(request, Decode(request));
}

std::vector<int> TextureTable::AddTextures(const std::vector<TextureRequest>& requests)
{
    std::vector<int> placed(requests.size(), -1);
    const size_t room = size_t(std::max(0, (envSlot_ < 0 ? kMaxFileTextures : 0) - count_));
    const size_t n = std::min(requests.size(), room);
    std::vector<Decoded> decoded(n);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < n; i = next++)
            decoded[i] = Decode(requests[i]);
    };
    const unsigned threads = unsigned(WorkerCount(n));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        // Without another thread the files go to the threads already running.
        try {
            pool.emplace_back(work);
        } catch (const std::exception&) {
            break;
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
    for (size_t i = 0; i < requests.size(); ++i)
        placed[i] = i < n ? Place(requests[i], std::move(decoded[i])) : AddTexture(requests[i]);
    return placed;
}

int TextureTable::AddEnvironment(const Surface& picture)
{
    if (!CheckTextureTableSpace(true))
        return -1;
    auto argb = Surface::Create(SurfaceFormat::Argb32, picture.width(), picture.height());
    if (!argb || !argb->Blt(picture))
        return -1;
    const int w = RoundToPowerOfTwo(picture.width()), h = RoundToPowerOfTwo(picture.height());
    auto surface = Surface::Create(SurfaceFormat::Argb32, w, h);
    if (!surface)
        return -1;
    StretchNearest(argb->bits(), argb->width(), argb->height(), argb->pitch(), surface->bits(), w, h,
                   surface->pitch());
    uint8_t* p = surface->bits();
    for (size_t i = 3; i < surface->linearSize(); i += 4)
        p[i] = 255;
    const int n = count_;
    TextureSlot& s = slots_[size_t(n)];
    s = TextureSlot{};
    s.SystemSurface = std::move(surface);
    s.Width = w;
    s.Height = h;
    s.FileName = "imgEnv";
    s.D3DTexture = std::make_shared<render3d::Texture>();
    s.D3DTexture->SetSource(s.SystemSurface->bits(), w, h, int(s.SystemSurface->pitch()));
    envSlot_ = n;
    ++count_;
    return n;
}

bool TextureTable::TextureHasAlpha(int slot) const
{
    const TextureSlot* s = Slot(slot);
    if (!s || s->Failed || !s->SystemSurface)
        return false;
    if (s->Kind == kKind32Bit && !s->HasFS70)
        return false;
    const uint8_t* p = s->SystemSurface->bits();
    const size_t bytes = s->SystemSurface->linearSize();
    for (size_t i = 3; i < bytes; i += 4)
        if (p[i] != 255)
            return true;
    return false;
}

bool TextureTable::AnyTextureModified() const
{
    for (int i = 0; i < count_; ++i)
        if (i != envSlot_ && slots_[size_t(i)].Modified && !slots_[size_t(i)].Failed)
            return true;
    return false;
}

void TextureTable::UpdateTextureSurface(int slot, const std::optional<TextureRect>& changed)
{
    TextureSlot* s = Slot(slot);
    if (!s || !s->SystemSurface || !s->D3DTexture)
        return;
    if (changed)
        s->D3DTexture->Invalidate(changed->x, changed->y, changed->width, changed->height);
    else
        s->D3DTexture->SetSource(s->SystemSurface->bits(), s->Width, s->Height, int(s->SystemSurface->pitch()));
}
