// Fuzz target: the extended bitmap loader with every reader choice. The first byte
// picks the file name (and so the reader), the rest is the file.
#include "textures/Cbitmapestendido.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"a.bmp", "a.dds", "a.pcx", "a.jpg", "a.r8", "a.5af"};
    const char* name = kNames[data[0] % 6];
    CBitmapEstendido l;
    (void)l.CarregaDados(name, std::span<const uint8_t>(data + 1, size - 1), (data[0] & 0x40) ? -1 : 0,
                         (data[0] & 0x80) != 0);
    return 0;
}
