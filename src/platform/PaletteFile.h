#pragma once
// The editor's palette files: no header and no trailer, entry i at offset 5 x i as red,
// green, blue, alpha and kind. A file written from a 320-entry palette is 1600 bytes.
//
// A load reads at most five bytes per entry held, never the whole file, into a copy that
// replaces the entries only when the read worked: a file shorter than the palette fills
// the entries it holds, a trailing partial entry is ignored, and anything that is no
// readable regular file (a folder, a FIFO, a vanished file) leaves the entries as they were.

#include "platform/PaletteEntry.h"
#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

constexpr size_t kPaletteEntryBytes = 5;
constexpr int32_t kDefaultPaletteSize = 320;

// The entry that stands for "nothing": five zero bytes.
constexpr TEntradaCorP kEntradaVazia{0, 0, 0, 0, tcNormal};

// The default palette's first n entries (fewer than 1: none). Entries beyond 318 and
// entry 319 itself are five zeros.
std::vector<TEntradaCorP> DefaultPaletteEntries(int32_t n);

// The file's bytes for these entries, in index order.
std::vector<uint8_t> EncodePalette(std::span<const TEntradaCorP> entries);

// Reads min(bytes / 5, entries.size()) whole entries into entries 0, 1, ...; gives how
// many were read. The others keep their values.
size_t DecodePaletteInto(std::span<const uint8_t> bytes, std::span<TEntradaCorP> entries);

// Loads the file into `entries` (only when the read worked).
Result LoadPaletteFile(const std::filesystem::path& path, std::vector<TEntradaCorP>& entries);

// Writes the entries through a temporary file renamed over the old one.
Result SavePaletteFile(const std::filesystem::path& path, std::span<const TEntradaCorP> entries);
