#include "platform/PeImage.h"

#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"

#include <cstring>

namespace {

constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirHeader = 16;
constexpr size_t kDirEntry = 8;

}  // namespace

std::optional<uint16_t> PeImage::ReadU16(size_t off) const
{
    ByteReader r(bytes_);
    if (!r.seek(off) || !r.has(2))
        return std::nullopt;
    return r.u16();
}

std::optional<uint32_t> PeImage::ReadU32(size_t off) const
{
    ByteReader r(bytes_);
    if (!r.seek(off) || !r.has(4))
        return std::nullopt;
    return r.u32();
}

Result PeImage::LoadFile(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    if (Result r = ReadWholeFile(path, bytes); !r)
        return r;
    return Load(std::move(bytes));
}

Result PeImage::Load(std::vector<uint8_t> bytes)
{
    bytes_ = std::move(bytes);
    sections_.clear();
    rsrcBase_.reset();
    rsrcLimit_ = 0;

    if (bytes_.size() < 64 || bytes_[0] != 'M' || bytes_[1] != 'Z')
        return Result::Failure("No program image header");
    const uint64_t pe = *ReadU32(0x3C);
    if (pe + 24 > bytes_.size() || std::memcmp(&bytes_[pe], "PE\0\0", 4) != 0)
        return Result::Failure("No program image signature");
    const uint16_t sectionCount = *ReadU16(pe + 6);
    const uint16_t optionalSize = *ReadU16(pe + 20);
    const uint64_t optional = pe + 24;
    const uint64_t table = optional + optionalSize;
    if (table + uint64_t(sectionCount) * 40 > bytes_.size())
        return Result::Failure("Section table outside the file");

    ByteReader header(bytes_);
    header.seek(static_cast<size_t>(table));
    for (uint16_t i = 0; i < sectionCount; ++i) {
        PeSection s;
        s.name = header.fixedText(8);
        s.virtualSize = header.u32();
        s.virtualAddress = header.u32();
        s.sizeOfRawData = header.u32();
        s.pointerToRawData = header.u32();
        header.skip(16);  // the rest of the 40-byte entry
        sections_.push_back(s);
    }

    // The resource directory is data directory 2 of the optional header.
    if (optionalSize >= 2) {
        const uint16_t magic = *ReadU16(optional);
        uint64_t countAt = 0, dirsAt = 0;
        if (magic == 0x10B) {
            countAt = 92;
            dirsAt = 96;
        } else if (magic == 0x20B) {
            countAt = 108;
            dirsAt = 112;
        }
        if (dirsAt != 0 && dirsAt + 3 * 8 <= optionalSize) {
            const uint32_t count = *ReadU32(optional + countAt);
            const uint32_t rva = *ReadU32(optional + dirsAt + 2 * 8);
            const uint32_t size = *ReadU32(optional + dirsAt + 2 * 8 + 4);
            if (count > 2 && rva != 0 && size != 0) {
                for (const PeSection& s : sections_) {
                    if (rva < s.virtualAddress || rva - s.virtualAddress >= s.sizeOfRawData)
                        continue;
                    const uint64_t rawEnd = uint64_t(s.pointerToRawData) + s.sizeOfRawData;
                    if (rawEnd > bytes_.size())
                        break;
                    rsrcBase_ = s.pointerToRawData + (rva - s.virtualAddress);
                    rsrcLimit_ = static_cast<size_t>(rawEnd);
                    break;
                }
            }
        }
    }
    return Result::Success();
}

std::optional<size_t> PeImage::RvaToOffset(uint32_t rva, uint32_t size) const
{
    for (const PeSection& s : sections_) {
        if (rva < s.virtualAddress)
            continue;
        const uint64_t inSection = uint64_t(rva) - s.virtualAddress;
        if (inSection + size > s.sizeOfRawData)
            continue;
        const uint64_t off = uint64_t(s.pointerToRawData) + inSection;
        if (off + size > bytes_.size())
            return std::nullopt;
        return static_cast<size_t>(off);
    }
    return std::nullopt;
}

std::optional<std::vector<PeImage::DirEntry>> PeImage::ReadDirectory(uint32_t relOffset) const
{
    if (!rsrcBase_)
        return std::nullopt;
    const uint64_t at = uint64_t(*rsrcBase_) + relOffset;
    if (at + kDirHeader > rsrcLimit_)
        return std::nullopt;
    const uint32_t named = *ReadU16(static_cast<size_t>(at + 12));
    const uint32_t ids = *ReadU16(static_cast<size_t>(at + 14));
    const uint64_t n = uint64_t(named) + ids;
    if (at + kDirHeader + n * kDirEntry > rsrcLimit_)
        return std::nullopt;
    std::vector<DirEntry> entries;
    entries.reserve(static_cast<size_t>(n));
    for (uint64_t i = 0; i < n; ++i) {
        const size_t e = static_cast<size_t>(at + kDirHeader + i * kDirEntry);
        entries.push_back({*ReadU32(e), *ReadU32(e + 4)});
    }
    return entries;
}

std::vector<PeResourceName> PeImage::ResourceNames(uint16_t type) const
{
    std::vector<PeResourceName> out;
    auto types = ReadDirectory(0);
    if (!types)
        return out;
    for (const DirEntry& t : *types) {
        if ((t.name & kHighBit) || (t.name & 0xFFFF) != type || !(t.offset & kHighBit))
            continue;
        auto names = ReadDirectory(t.offset & ~kHighBit);
        if (!names)
            return out;
        for (const DirEntry& n : *names) {
            PeResourceName r;
            if (n.name & kHighBit) {
                r.isId = false;
                const uint64_t at = uint64_t(*rsrcBase_) + (n.name & ~kHighBit);
                if (at + 2 <= rsrcLimit_) {
                    const uint16_t len = *ReadU16(static_cast<size_t>(at));
                    if (at + 2 + uint64_t(len) * 2 <= rsrcLimit_)
                        for (uint16_t c = 0; c < len; ++c)
                            r.name.push_back(static_cast<char>(bytes_[static_cast<size_t>(at + 2 + c * 2u)]));
                }
            } else {
                r.id = static_cast<uint16_t>(n.name & 0xFFFF);
            }
            out.push_back(std::move(r));
        }
        break;  // the first directory of the type
    }
    return out;
}

std::optional<std::span<const uint8_t>> PeImage::FindResource(uint16_t type, uint16_t id) const
{
    auto find = [&](uint32_t dirOffset, uint16_t wanted) -> std::optional<uint32_t> {
        auto entries = ReadDirectory(dirOffset);
        if (!entries)
            return std::nullopt;
        for (const DirEntry& e : *entries)
            if (!(e.name & kHighBit) && (e.name & 0xFFFF) == wanted)
                return e.offset;
        return std::nullopt;
    };
    auto typeDir = find(0, type);
    if (!typeDir || !(*typeDir & kHighBit))
        return std::nullopt;
    auto entry = find(*typeDir & ~kHighBit, id);
    if (!entry)
        return std::nullopt;
    uint32_t dataEntry = *entry;
    if (dataEntry & kHighBit) {  // the language directory: its first entry
        auto langs = ReadDirectory(dataEntry & ~kHighBit);
        if (!langs || langs->empty() || ((*langs)[0].offset & kHighBit))
            return std::nullopt;
        dataEntry = (*langs)[0].offset;
    }
    const uint64_t at = uint64_t(*rsrcBase_) + dataEntry;
    if (at + 16 > rsrcLimit_)
        return std::nullopt;
    const uint32_t rva = *ReadU32(static_cast<size_t>(at));
    const uint32_t size = *ReadU32(static_cast<size_t>(at + 4));
    auto off = RvaToOffset(rva, size);
    if (!off)
        return std::nullopt;
    return std::span<const uint8_t>(bytes_.data() + *off, size);
}
