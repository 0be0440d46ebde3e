#pragma once
// Reader of program-image files (the portable executable layout): the headers, the
// section table and the resource directory. Every offset and size read from the file
// is checked against the file before it is used; a file that does not hold a valid
// image is refused with a reason.

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct PeSection {
    std::string name;  // up to 8 characters
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t sizeOfRawData = 0;
    uint32_t pointerToRawData = 0;
};

// One entry of a resource type's name directory.
struct PeResourceName {
    bool isId = true;
    uint16_t id = 0;   // when isId
    std::string name;  // when not: the name's characters (low bytes of UTF-16)
};

class PeImage {
public:
    static constexpr uint16_t kRtRcData = 10;

    // Takes the file's bytes; a failure says why they are no program image.
    Result Load(std::vector<uint8_t> bytes);
    Result LoadFile(const std::filesystem::path& path);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    const std::vector<PeSection>& Sections() const { return sections_; }

    // The resources of a type in directory order (named entries first, then numbers,
    // as the file stores them); empty when there are none.
    std::vector<PeResourceName> ResourceNames(uint16_t type) const;
    // The data of resource (type, id) in its first language; none when it is missing
    // or does not lie inside the file.
    std::optional<std::span<const uint8_t>> FindResource(uint16_t type, uint16_t id) const;
    // File offset of `size` bytes at a relative virtual address, when they lie in the
    // raw data of one section.
    std::optional<size_t> RvaToOffset(uint32_t rva, uint32_t size) const;

private:
    struct DirEntry {
        uint32_t name;
        uint32_t offset;
    };
    std::optional<std::vector<DirEntry>> ReadDirectory(uint32_t relOffset) const;
    std::optional<uint32_t> ReadU32(size_t off) const;
    std::optional<uint16_t> ReadU16(size_t off) const;

    std::vector<uint8_t> bytes_;
    std::vector<PeSection> sections_;
    // The resource directory: file offset of its start and the end of its section's data.
    std::optional<size_t> rsrcBase_;
    size_t rsrcLimit_ = 0;
};
