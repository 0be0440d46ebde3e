#pragma once
// JPEG pictures through libjpeg: decoding into a 32-bit picture (opaque), encoding,
// and libjpeg's own colour quantisation (two passes, no dithering) of a picture put
// through a quality-100 JPEG, the second colour reduction of the 8-bit conversion.

#include "platform/Octree.h"
#include "platform/Result.h"
#include "platform/Surface.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Decodes a JPEG file (colour or grey) into a 32-bit picture with alpha 255.
Result LoadJpeg(std::span<const uint8_t> file, std::unique_ptr<Surface>& out);

// Encodes 32-bit pixels (alpha ignored), rows top-down, `pitch` pixels apart.
Result EncodeJpeg(const uint32_t* pixels, int width, int height, size_t pitch, int quality,
                  std::vector<uint8_t>& out);

// Reduces the picture to at most maxColours colours with libjpeg's quantiser on the
// decode of its quality-100 JPEG. The palette is compact, as ReduceColors gives it.
Result JpegQuantise(const uint32_t* pixels, int width, int height, size_t pitch, int maxColours,
                    ColourReduction& out);
