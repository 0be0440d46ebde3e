#pragma once
// JPEG pictures through libjpeg: decoding into a 32-bit picture (opaque), encoding,
// and libjpeg's own colour quantisation (two passes, no dithering) of a picture put
// through a quality-100 JPEG, the second colour reduction of the 8-bit conversion.
//
// The decoder bounds what a file can cost: it stops at libjpeg's first warning
// (corrupt or missing data), at more than kJpegMaxScans scans, and refuses, before
// anything is allocated, a declared size that the file's length cannot hold (see
// JpegSizePlausible).

#include "platform/Octree.h"
#include "platform/Result.h"
#include "platform/Surface.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The most scans a file may have. Encoders write 1 (baseline) or about 6 to 20
// (progressive: libjpeg writes 10 for colour, 6 for grey); every scan may visit every
// block of the picture, so the limit bounds the time of files made of endless scans.
constexpr int kJpegMaxScans = 100;

// Every file may declare up to this many pixels whatever its length.
constexpr uint64_t kJpegFreePixels = uint64_t(2048) * 2048;

// True when a file of `fileBytes` bytes can hold a real picture of width x height
// pixels (both from 1 to kMaxSurfaceSide).
bool JpegSizePlausible(uint64_t fileBytes, uint32_t width, uint32_t height);

// Optional limits of one decode, for harnesses that bound each input's time.
struct JpegDecodeLimits {
    // The decode stops (and fails) once this time has passed; checked for every row
    // and every part of a scan.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// Decodes a JPEG file (colour or grey) into a 32-bit picture with alpha 255.
Result LoadJpeg(std::span<const uint8_t> file, std::unique_ptr<Surface>& out, const JpegDecodeLimits& limits = {});

// Encodes 32-bit pixels (alpha ignored), rows top-down, `pitch` pixels apart.
Result EncodeJpeg(const uint32_t* pixels, int width, int height, size_t pitch, int quality,
                  std::vector<uint8_t>& out);

// Reduces the picture to at most maxColours colours with libjpeg's quantiser on the
// decode of its quality-100 JPEG. The palette is compact, as ReduceColors gives it.
Result JpegQuantise(const uint32_t* pixels, int width, int height, size_t pitch, int maxColours,
                    ColourReduction& out);
