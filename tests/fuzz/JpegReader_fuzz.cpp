// Fuzz target: the Jpeg reader on arbitrary bytes. It must refuse or read, never
// crash, hang or read out of bounds, and what it reads must be a picture the file's
// length can hold.
//
// Seeds: tests/fuzz/corpus/jpeg, one small file of each kind users have (baseline and
// progressive, 4:2:0 and 4:4:4, grey, restart markers, odd sizes, and a CMYK file that
// is refused). libjpeg itself is not instrumented, so the fuzzer's coverage ends at
// the reader's own code and a slow input inside libjpeg would only show as libFuzzer's
// timeout; the target gives every input a deadline instead, which the reader checks
// for every row and every part of a scan.
#include "textures/Jpeg.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

constexpr std::chrono::milliseconds kPerInput{1000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::span<const uint8_t> span(data, size);
    JpegDecodeLimits limits;
    limits.deadline = std::chrono::steady_clock::now() + kPerInput;
    std::unique_ptr<Surface> s;
    if (LoadJpeg(span, s, limits)) {
        if (!s || !JpegSizePlausible(size, static_cast<uint32_t>(s->width()), static_cast<uint32_t>(s->height())))
            __builtin_trap();
    }
    return 0;
}
