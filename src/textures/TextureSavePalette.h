#pragma once
// A painted picture fitted to the colour table its file already has, so that a save
// keeps the table's order and every pixel nobody painted keeps its index.
//
// Each pixel keeps the index it had where that entry still reads as the pixel (an index
// past the table's end, which readers read as `pastTable`, stays where the pixel still
// reads so); another pixel takes the first entry that reads as it. Only colours the
// table does not hold get entries, and then as few as there are such colours: first
// entries past the end of the table (the table grows, every entry it had stays as it
// was; an entry past the end that a kept pixel indexes is left as it reads), up to the
// most the file's depth can index; then, in a full table, entries that no pixel uses any
// more, lowest first. A picture whose new colours find no room does not fit.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

struct PaletteFitInput {
    // The file's entries, each as the file's reader reads it (0xAARRGGBB).
    std::span<const uint32_t> entries;
    // The most entries the written depth can index (2, 16 or 256).
    int capacity = 256;
    // The pixels (rows top-down), each already reduced to what the file can hold: the
    // fit compares them with the entries for equality.
    std::span<const uint32_t> pixels;
    // The index each pixel had in the file (same order), or empty when the picture is
    // not the file's (another size).
    std::span<const uint8_t> indices;
    // What the file's reader reads an index past the table's end as; nothing when such
    // an index keeps no pixel.
    std::optional<uint32_t> pastTable = std::nullopt;
};

struct PaletteFit {
    std::vector<uint8_t> indices;  // one a pixel, in the pixels' order
    // The entries that take a new colour, with the colour each takes (as the pixels give
    // it), in index order.
    std::vector<int> changed;
    std::vector<uint32_t> colours;
    int count = 0;  // entries of the table after the fit (never fewer than before)
};

// The fit, or nothing when the new colours do not find room.
std::optional<PaletteFit> FitToPalette(const PaletteFitInput& in);

// The same fit in two passes over the picture, a row or any run of pixels at a time,
// for pictures too large to hold their indices apart: every pixel is shown to Scan in
// the picture's order, then Place decides the new entries, then Index gives each
// pixel's index (in any order).
class PaletteFitter {
public:
    PaletteFitter(std::span<const uint32_t> entries, int capacity, std::optional<uint32_t> pastTable = {});
    // `had`: the indices the pixels had in the file, or null.
    void Scan(const uint32_t* pixels, const uint8_t* had, size_t n);
    // False when the new colours find no room; else `changed`, `colours` and `count`
    // (as in PaletteFit) are set.
    bool Place();
    // `had`: the pixel's index in the file, or -1.
    uint8_t Index(uint32_t pixel, int had) const;
    // Whether the pixel keeps the index it had (-1: none).
    bool Keeps(uint32_t pixel, int had) const;

    std::vector<int> changed;
    std::vector<uint32_t> colours;
    int count = 0;

private:
    std::vector<uint32_t> entries_;
    int capacity_ = 256;
    int n_ = 0;
    std::optional<uint32_t> pastTable_;
    std::unordered_map<uint32_t, int> first_;  // the first entry that reads as each colour
    std::vector<bool> used_;                   // entries a pixel keeps or takes
    std::vector<bool> keptPast_;               // entries past the table a pixel keeps
    // New colours in the order the picture first shows them, then where each goes.
    std::unordered_map<uint32_t, int> fresh_;
    std::vector<uint32_t> freshOrder_;
    std::vector<int> placed_;
};
