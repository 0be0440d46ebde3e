#include "model3d/CDecompilaMdl.h"

#include "model3d/CCaminhoBgl.h"
#include "model3d/ConverteMdlx.h"
#include "model3d/ModelLimits.h"
#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"
#include "platform/DebugLog.h"
#include "platform/PeImage.h"
#include "platform/ProgramFolder.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// The last line of a listing that reached its size limit.
constexpr char kListingCut[] = "\n(the listing stops here: it reached its size limit)\n";

struct Guid {
    uint8_t bytes[16];
    int32_t value;
};

constexpr Guid kGuids[4] = {
    {{0x7A, 0x25, 0xCD, 0x61, 0xC5, 0x75, 0x0D, 0x41, 0x90, 0x46, 0x62, 0x97, 0x29, 0x0F, 0xCB, 0x1E}, 0},
    {{0x32, 0xAF, 0x09, 0x2A, 0xE5, 0x34, 0xD3, 0x11, 0xA4, 0x79, 0x00, 0x10, 0x5A, 0x24, 0xD1, 0x08}, 100},
    {{0xD0, 0xBE, 0x9E, 0xBA, 0xE5, 0x34, 0xD3, 0x11, 0xA4, 0x79, 0x00, 0x10, 0x5A, 0x24, 0xD1, 0x08}, 100},
    {{0xE0, 0x9D, 0x64, 0xFC, 0xE5, 0x34, 0xD3, 0x11, 0xA4, 0x79, 0x00, 0x10, 0x5A, 0x24, 0xD1, 0x08}, 100},
};

uint32_t LeU32(const uint8_t* p) { return ByteReader(p, 4).u32(); }

// Raised where the model is no model of a known kind (no code found, no chunk); the
// text says what was looked for and not found.
class ModelNotRecognised : public std::runtime_error {
public:
    explicit ModelNotRecognised(const std::string& why) : std::runtime_error(why) {}
};

std::string Hex(uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

// Whether any part holds a polygon of three corners or more.
bool HasTriangle(const CFSObject& object)
{
    for (const auto& part : object.parts)
        for (const CPolygon& p : part->polygons)
            if (p.Count() >= 3)
                return true;
    return false;
}

std::string Hex6(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", v);
    return buf;
}

std::string Plural(int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string ModelFailureText(const std::string& reason)
{
    return reason.empty() ? std::string(kModelReadFailed) : std::string(kModelReadFailed) + "\n" + reason;
}

CDecompilaMdl::CDecompilaMdl(std::filesystem::path modelPath)
    : modelPath_(std::move(modelPath)), variables_(65536, 0)
{
    listingPath_ = ListingPath(modelPath_);
}

CDecompilaMdl::~CDecompilaMdl() = default;

std::filesystem::path CDecompilaMdl::ListingPath(const std::filesystem::path& modelPath)
{
    const std::string name = modelPath.filename().string();
    size_t at = name.find(".MDL");
    if (at == std::string::npos)
        at = name.find(".mdl");
    if (at == std::string::npos)
        return {};
    return modelPath.parent_path() / (name.substr(0, at) + ".OUT");
}

std::filesystem::path CDecompilaMdl::ListingFile() const
{
    if (listingPath_.empty())
        return {};
    switch (listingTarget_) {
    case ModelListing::BesideModel:
        return listingPath_;
    case ModelListing::ProgramFolder:
        return ProgramFolder::File(listingPath_.filename().string());
    case ModelListing::None:
    case ModelListing::Memory:
        break;
    }
    return {};
}

void CDecompilaMdl::ImprimeV(const char* format, va_list args)
{
    if (!Listando())
        return;
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    if (read_.listing.size() + static_cast<size_t>(n) + sizeof kListingCut - 1 > kMaxModelListing) {
        read_.listing += kListingCut;
        read_.listingFull = true;
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        read_.listing.append(small, static_cast<size_t>(n));
    } else {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, args);
        big.resize(static_cast<size_t>(n));
        read_.listing += big;
    }
}

void CDecompilaMdl::NotaFimDeCaminho(uint32_t opcodeOffset, uint16_t opcode)
{
    if (read_.pathsEnded++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "a walk ended at the opcode %02X of unknown length at %06X", opcode,
                      opcodeOffset);
        read_.firstPathEnd = text;
    }
}

void CDecompilaMdl::Imprime(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ImprimeV(format, args);
    va_end(args);
}

void CDecompilaMdl::ImprimeEndereco(uint32_t offset) { Imprime("%06X : ", offset); }

void CDecompilaMdl::ImprimeRotulo(uint32_t offset) { Imprime(":L%08X", offset); }

bool CDecompilaMdl::NoCodigo(int64_t offset) const
{
    return offset >= codeStart_ && offset < static_cast<int64_t>(length_);
}

bool CDecompilaMdl::FoiVisitado(uint32_t offset) const
{
    if (!NoCodigo(offset))
        return false;
    return read_.visited[offset - codeStart_] != 0;
}

void CDecompilaMdl::MarcaVisitado(uint32_t offset)
{
    if (NoCodigo(offset))
        read_.visited[offset - codeStart_] = 1;
}

void CDecompilaMdl::IniciaVariaveis(const uint8_t* data, size_t from, size_t to)
{
    for (size_t pos = from + 8; pos + 16 <= to; pos += 4) {
        for (const Guid& g : kGuids) {
            if (std::memcmp(data + pos, g.bytes, 16) != 0)
                continue;
            const uint32_t var = LeU32(data + pos - 8);
            if (var < variables_.size())
                variables_[var] = g.value;
            break;
        }
    }
    variables_[0x50] = 20000;
    variables_[0x60] = 12768;
    variables_[0x68] = viewSetting_;
    variables_[0x6C] = 16000;
    variables_[0x6E] = 16000;
    variables_[0x70] = 1;
    variables_[0x76] = 1;
    variables_[0x78] = 1;
    variables_[0x7A] = 180;
    variables_[0x7C] = 0;
    variables_[0x90] = 0xFFFF;
}

Result CDecompilaMdl::LocateProgramImage(std::vector<uint8_t> file)
{
    PeImage image;
    if (Result r = image.Load(std::move(file)); !r) {
        Imprime("Erro no ImageLoad.\n");
        return r;
    }
    const std::vector<PeSection>& sections = image.Sections();
    if (sections.empty())
        throw ModelNotRecognised("The program image has no sections");
    size_t largest = 0;
    for (size_t i = 1; i < sections.size(); ++i)
        if (sections[i].virtualSize > sections[largest].virtualSize)
            largest = i;
    const PeSection& s = sections[largest];
    if (s.virtualSize == 0)
        throw ModelNotRecognised("The largest section, \"" + s.name + "\", has a size of 0");

    size_t scanStart = 0;
    if (s.name.size() >= 3 && ((s.name[1] == 'd' && s.name[2] == 'a') || (s.name[1] == 't' && s.name[2] == 'e'))) {
        kind_ = kModelSection;
        code_ = image.Bytes();
        scanStart = s.pointerToRawData;
    } else {
        kind_ = kModelResource;
        const std::vector<PeResourceName> names = image.ResourceNames(PeImage::kRtRcData);
        bool found = false;
        for (const PeResourceName& n : names) {
            if (n.isId) {
                resourceId_ = static_cast<uint8_t>(n.id);
                found = true;
            }
        }
        if (!found)
            throw ModelNotRecognised("The program image has no numbered data resource (the largest section is \"" +
                                     s.name + "\")");
        auto data = image.FindResource(PeImage::kRtRcData, resourceId_);
        if (!data)
            throw ModelNotRecognised("Data resource " + std::to_string(resourceId_) +
                                     " has no data inside the file");
        code_.assign(data->begin(), data->end());
    }
    if (code_.size() > 0xFFFFFFF0u)
        throw ModelNotRecognised("The model's code is larger than 4 GB");
    length_ = static_cast<uint32_t>(code_.size());
    code_.push_back(0);  // the one readable byte after the data
    if (scanStart >= length_)
        throw ModelNotRecognised("The data of section \"" + s.name + "\" begins at " + Hex(scanStart) +
                                 ", not before the end of the file at " + Hex(length_));

    IniciaVariaveis(code_.data(), scanStart, length_);

    // The drawing code begins at the first opcode word 0x0076 (Perspective).
    for (size_t i = scanStart; i + 1 < length_; ++i) {
        if (code_[i] == 0x76 && code_[i + 1] == 0x00) {
            codeStart_ = static_cast<uint32_t>(i);
            return Result::Success();
        }
    }
    throw ModelNotRecognised("No drawing code: no opcode word 0x0076 from " + Hex(scanStart) + " to the end at " +
                             Hex(length_));
}

void CDecompilaMdl::LocateRiffCode(const std::vector<uint8_t>& file)
{
    const uint64_t size = file.size();
    static const uint8_t kDic[3] = {'D', 'I', 'C'};
    uint64_t at = size;
    for (uint64_t i = 0; i + 3 <= size; ++i)
        if (std::memcmp(&file[i], kDic, 3) == 0) {
            at = i;
            break;
        }
    if (at == size)
        throw ModelNotRecognised("No \"DIC\" chunk in the file");
    // Skip the "DIC" chunk, then walk chunk by chunk to the first "BGL" one; every
    // header and the code chunk must lie inside the file.
    bool first = true;
    while (true) {
        if (at + 8 > size)
            throw ModelNotRecognised(at == size ? "No \"BGL\" chunk after the \"DIC\" chunk"
                                                : "The chunk header at " + Hex(at) + " goes past the end of the file at " +
                                                      Hex(size) + " before a \"BGL\" chunk");
        const uint32_t chunkSize = LeU32(&file[at + 4]);
        if (!first && std::memcmp(&file[at], "BGL", 3) == 0) {
            if (chunkSize < 1)
                throw ModelNotRecognised("The \"BGL\" chunk at " + Hex(at) + " is empty");
            if (at + 8 + chunkSize > size)
                throw ModelNotRecognised("The \"BGL\" chunk at " + Hex(at) + " of " + std::to_string(chunkSize) +
                                         " bytes goes past the end of the file at " + Hex(size));
            const size_t base = static_cast<size_t>(at + 8);
            code_.assign(file.begin() + static_cast<std::ptrdiff_t>(base),
                         file.begin() + static_cast<std::ptrdiff_t>(base + chunkSize));
            length_ = chunkSize - 1;  // the chunk's last byte is the readable end byte
            codeStart_ = 0;
            IniciaVariaveis(file.data(), 0, base + length_);
            return;
        }
        first = false;
        at += 8 + uint64_t(chunkSize);
    }
}

void CDecompilaMdl::Caminha()
{
    CCaminhoBgl walker;
    walker.Inicia(this, nullptr, codeStart_, length_);
}

void CDecompilaMdl::WriteListing()
{
    const std::filesystem::path file = ListingFile();
    if (file.empty() || read_.listing.empty())
        return;
    // A listing that cannot be written does not stop the model from opening.
    if (const WriteResult written = WriteFileAtomically(file, read_.listing); !written)
        DebugLog::Line("The listing of the model's drawing code was not written: " + written.error);
}

int CDecompilaMdl::Decompila(std::unique_ptr<CPelmarDoc>& outDoc, CFSObject*& outObject)
{
    std::vector<uint8_t> file;
    const Result opened = ReadWholeFile(modelPath_, file);
    return Read(std::move(file), opened, outDoc, outObject);
}

int CDecompilaMdl::DecompilaDados(std::vector<uint8_t> file, std::unique_ptr<CPelmarDoc>& outDoc,
                                  CFSObject*& outObject)
{
    return Read(std::move(file), Result::Success(), outDoc, outObject);
}

std::string CDecompilaMdl::Reason(const std::exception& e) const
{
    std::string why = e.what();
    if (const auto* place = dynamic_cast<const ModelFailurePlace*>(&e); place && !place->Where().empty())
        why += ": " + place->Where();
    if (read_.failedAt) {
        char at[64];
        std::snprintf(at, sizeof at, " (in the instruction at %06X)", *read_.failedAt);
        why += at;
    }
    return why;
}

int CDecompilaMdl::Read(std::vector<uint8_t> file, const Result& opened, std::unique_ptr<CPelmarDoc>& outDoc,
                        CFSObject*& outObject)
{
    outDoc.reset();
    outObject = nullptr;
    read_ = {};
    static_cast<BglWalkState&>(*this) = BglWalkState{};
    std::unique_ptr<CPelmarDoc> newDoc;
    int result = 0;
    std::string reason;
    std::string problems;  // of a read that still opens
    try {
        if (const std::filesystem::path file = ListingFile(); !file.empty()) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
        if (file.size() > 0xFFFFFFF0u)
            throw ModelNotRecognised("The file is larger than 4 GB");
        fileSize_ = static_cast<uint32_t>(file.size());
        if (opened && file.size() >= 12 && file[0] == 'R' && file[1] == 'I')
            kind_ = file[11] == 'X' ? kModelMdlx : kModelRiffBgl;
        else
            kind_ = kModelResource;

        if (kind_ == kModelMdlx) {
            newDoc = std::make_unique<CPelmarDoc>();
            newDoc->kind = kModelMdlx;
            newDoc->name = "TESTE";
            problems = ConverteMdlxMemoria(file, *newDoc, *newDoc->FirstObject());
            if (!HasTriangle(*newDoc->FirstObject()))
                throw ModelNotRecognised("No part with a triangle" + (problems.empty() ? "" : ": " + problems));
            if (!problems.empty())
                read_.outcome.passedOver = "The model opened with a damaged part of its file left out";
            result = 1;
        } else {
            std::fill(variables_.begin(), variables_.end(), 0);
            Result located = Result::Success();
            if (kind_ == kModelRiffBgl)
                LocateRiffCode(file);
            else
                located = LocateProgramImage(std::move(file));
            if (located) {
                newDoc = std::make_unique<CPelmarDoc>();
                newDoc->kind = kind_;
                newDoc->name = "TESTE";
                doc = newDoc.get();
                object = newDoc->FirstObject();
                read_.visited.assign(length_ - codeStart_, 0);
                Caminha();
                std::vector<std::string> what, said;
                if (refusedPolygons > 0) {
                    what.push_back(Plural(refusedPolygons, "polygon refused", "polygons refused") +
                                   " (the first in the instruction at " + Hex6(read_.firstRefusedAt.value_or(0)) + ")");
                    said.push_back(Plural(refusedPolygons, "polygon", "polygons"));
                }
                if (read_.pathsEnded > 0) {
                    what.push_back(read_.firstPathEnd +
                                   (read_.pathsEnded > 1 ? " (and " + std::to_string(read_.pathsEnded - 1) + " more)" : ""));
                    said.push_back(Plural(read_.pathsEnded, "drawing path cut short", "drawing paths cut short"));
                }
                for (const std::string& w : what)
                    problems += (problems.empty() ? "" : "; ") + w;
                if (!HasTriangle(*object))
                    throw ModelNotRecognised("The drawing code builds no part with a triangle (the walk ended at " +
                                             Hex6(lastInstruction) + ")" + (problems.empty() ? "" : "; " + problems));
                if (!said.empty()) {
                    read_.outcome.passedOver = "The model opened without some of its drawing: " + said[0] +
                                          (said.size() > 1 ? ", " + said[1] : "");
                    read_.outcome.refusedPolygons = refusedPolygons;
                    read_.outcome.pathsEnded = read_.pathsEnded;
                }
                result = 1;
            } else {
                reason = located.error;
            }
        }
    } catch (const std::exception& e) {
        result = 0;
        reason = Reason(e);
    } catch (...) {
        result = 0;
        reason = "An exception of an unknown kind";
    }
    WriteListing();
    doc = nullptr;
    object = nullptr;
    if (result == 1) {
        if (!read_.outcome.passedOver.empty())
            DebugLog::Line(read_.outcome.passedOver);
        if (!problems.empty())
            DebugLog::Line("Model read with problems" +
                           (modelPath_.empty() ? std::string() : " (" + modelPath_.string() + ")") + ": " + problems);
        outDoc = std::move(newDoc);
        outObject = outDoc->FirstObject();
        read_.outcome.result = 1;
        read_.outcome.problems = problems;
        return 1;
    }
    read_.outcome.passedOver.clear();
    read_.outcome.refusedPolygons = read_.outcome.pathsEnded = 0;
    // A file that could not be read is the reason, whatever its empty bytes gave.
    if (!opened)
        reason = opened.error;
    read_.outcome.result = 0;
    read_.outcome.message = kModelReadFailed;
    read_.outcome.reason = reason;
    DebugLog::Line("Model read failed" + (modelPath_.empty() ? std::string() : " (" + modelPath_.string() + ")") +
                   ": " + reason);
    return 0;
}
