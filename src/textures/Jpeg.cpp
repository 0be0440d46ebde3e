#include "textures/Jpeg.h"

#include "platform/Memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <jpeglib.h>
#include <new>

// How many pixels a file's length can hold. Huffman coding gives each 8x8 block at
// least one bit: a baseline scan codes every block's DC difference and its end of
// block, a progressive file's first DC scan every block's DC difference, each with a
// code of one bit at the least (AC scans may end thousands of blocks with one
// end-of-band run, DC scans may not). Counting only the blocks of one full-resolution
// component (a grey picture has no other), a real file holds width x height / 64 bits
// or more: at most 512 pixels for each byte of the file, headers counted in (they
// only make the bound looser). Flat pictures at the lowest quality come nearest:
// libjpeg writes about 250 pixels per byte baseline and 170 progressive. Arithmetic
// coding can spend far less than a bit on a flat block; kJpegFreePixels keeps such
// pictures loading up to 2048 x 2048 (16 MB of pixels) whatever their length. No
// length makes a side above kMaxSurfaceSide (the largest texture) plausible.
bool JpegSizePlausible(uint64_t fileBytes, uint32_t width, uint32_t height)
{
    constexpr uint64_t kPixelsPerFileByte = 512;
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return false;
    const uint64_t pixels = uint64_t(width) * height;
    return pixels <= kJpegFreePixels || (pixels + kPixelsPerFileByte - 1) / kPixelsPerFileByte <= fileBytes;
}

namespace {

// Why a libjpeg call came back through the jump.
enum class Stop { Error, Warning, Scans, Deadline };

// libjpeg's error manager and progress monitor with one way out: an error, the first
// warning, a scan past the limit or a passed deadline jumps back to the setjmp of the
// call in progress. The frames in between are libjpeg's and these callbacks, which
// hold no C++ objects.
struct JpegControl {
    jpeg_error_mgr pub;  // first: libjpeg gives it back as cinfo->err
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    Stop stop;
    bool timed;
    std::chrono::steady_clock::time_point deadline;
    char message[JMSG_LENGTH_MAX];
};

JpegControl& Control(j_common_ptr cinfo) { return *reinterpret_cast<JpegControl*>(cinfo->err); }

[[noreturn]] void Jump(j_common_ptr cinfo, Stop stop)
{
    Control(cinfo).stop = stop;
    std::longjmp(Control(cinfo).jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->format_message)(cinfo, Control(cinfo).message);
    Jump(cinfo, Stop::Error);
}

// Level -1 is a warning, for the most part corrupt or missing data, after which
// libjpeg would paint grey and go on. Such a picture is not taken, so the decode ends
// at once. Other levels are trace messages.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        Jump(cinfo, Stop::Warning);
}

void NoOutput(j_common_ptr) {}

// Called before every part of a scan that libjpeg takes in and for every row it
// gives out.
void Progress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegMaxScans)
        Jump(cinfo, Stop::Scans);
    if (Control(cinfo).timed && std::chrono::steady_clock::now() > Control(cinfo).deadline)
        Jump(cinfo, Stop::Deadline);
}

// The encoder keeps libjpeg's own handling of warnings (counted, not shown).
void InitControl(JpegControl& c, bool decoding)
{
    jpeg_std_error(&c.pub);
    c.pub.error_exit = ErrorExit;
    if (decoding)
        c.pub.emit_message = EmitMessage;
    c.pub.output_message = NoOutput;
    c.progress = {};
    c.progress.progress_monitor = Progress;
    c.stop = Stop::Error;
    c.timed = false;
    c.deadline = {};
    c.message[0] = 0;
}

std::string StopText(const JpegControl& c)
{
    switch (c.stop) {
    case Stop::Warning: return "Damaged JPEG picture";
    case Stop::Scans: return "Damaged JPEG picture: more than " + std::to_string(kJpegMaxScans) + " scans";
    case Stop::Deadline: return "JPEG decoding stopped at its time limit";
    case Stop::Error: break;
    }
    return std::string("Damaged JPEG picture: ") + c.message;
}

// Where the decoded rows go. Begin sizes the destination once libjpeg knows the
// output (after every check on the header, and for progressive files after all the
// scans are in); it allocates before any jump can pass it.
class RowSink {
public:
    virtual bool Begin(const jpeg_decompress_struct& cinfo, std::string& why) = 0;
    virtual JSAMPROW Row(JDIMENSION y) = 0;
    virtual void End(const jpeg_decompress_struct&) {}

protected:
    ~RowSink() = default;
};

struct DecodeSettings {
    bool quantise = false;  // libjpeg's two-pass quantiser, one index per pixel
    int colours = 256;
    JpegDecodeLimits limits;
};

// The 32-bit surface's bytes as libjpeg writes them: blue, green, red, alpha 255 on a
// little-endian machine.
constexpr J_COLOR_SPACE kSurfaceColourSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

bool Decode(std::span<const uint8_t> file, const DecodeSettings& settings, RowSink& sink, std::string& why)
{
    jpeg_decompress_struct cinfo;
    JpegControl control;
    InitControl(control, true);
    cinfo.err = &control.pub;
    if (settings.limits.deadline != std::chrono::steady_clock::time_point::max()) {
        control.timed = true;
        control.deadline = settings.limits.deadline;
    }
    if (setjmp(control.jump)) {
        jpeg_destroy_decompress(&cinfo);
        why = StopText(control);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &control.progress;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        why = "Not a JPEG picture";
        return false;
    }
    const uint32_t width = cinfo.image_width, height = cinfo.image_height;
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        jpeg_destroy_decompress(&cinfo);
        why = "JPEG size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        why = "CMYK JPEG pictures are not supported";
        return false;
    }
    if (!JpegSizePlausible(file.size(), width, height)) {
        jpeg_destroy_decompress(&cinfo);
        why = "Damaged JPEG picture: " + std::to_string(file.size()) + " bytes cannot hold " + std::to_string(width) +
              " x " + std::to_string(height) + " pixels";
        return false;
    }
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    if (settings.quantise) {
        cinfo.out_color_space = JCS_RGB;
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = settings.colours;
        cinfo.two_pass_quantize = TRUE;
        cinfo.dither_mode = JDITHER_NONE;
    } else {
        cinfo.out_color_space = kSurfaceColourSpace;
    }
    // Progressive and other many-scan files are taken in whole here, every scan
    // checked, before the picture exists.
    jpeg_start_decompress(&cinfo);
    if (!sink.Begin(cinfo, why)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = sink.Row(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    sink.End(cinfo);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Rows straight into a 32-bit surface.
class SurfaceRows final : public RowSink {
public:
    bool Begin(const jpeg_decompress_struct& cinfo, std::string& why) override
    {
        if (cinfo.output_components != 4) {
            why = "Damaged JPEG picture: unexpected output of " + std::to_string(cinfo.output_components) +
                  " components";
            return false;
        }
        Result made;
        surface = Surface::Create(SurfaceFormat::Argb32, static_cast<int>(cinfo.output_width),
                                  static_cast<int>(cinfo.output_height), &made);
        why = made.error;
        return surface != nullptr;
    }
    JSAMPROW Row(JDIMENSION y) override { return surface->bits() + static_cast<size_t>(y) * surface->pitch(); }

    std::unique_ptr<Surface> surface;
};

// Palette indices, one byte per pixel, and libjpeg's colour map.
class IndexRows final : public RowSink {
public:
    bool Begin(const jpeg_decompress_struct& cinfo, std::string& why) override
    {
        width = cinfo.output_width;
        try {
            indices.assign(static_cast<size_t>(cinfo.output_width) * cinfo.output_height, 0);
        } catch (const std::bad_alloc&) {
            why = std::string(kNotEnoughMemory) + " for a picture of " + std::to_string(cinfo.output_width) + " x " +
                  std::to_string(cinfo.output_height);
            return false;
        }
        return true;
    }
    JSAMPROW Row(JDIMENSION y) override { return indices.data() + static_cast<size_t>(y) * width; }
    void End(const jpeg_decompress_struct& cinfo) override
    {
        colormap.clear();
        for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
            uint32_t r = cinfo.colormap[0][i], g = cinfo.colormap[1][i], b = cinfo.colormap[2][i];
            colormap.push_back((r << 16) | (g << 8) | b);
        }
    }

    size_t width = 0;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> colormap;
};

}  // namespace

Result LoadJpeg(std::span<const uint8_t> file, std::unique_ptr<Surface>& out, const JpegDecodeLimits& limits)
{
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return Result::Failure("Not a JPEG picture");
    DecodeSettings settings;
    settings.limits = limits;
    SurfaceRows rows;
    std::string why;
    if (!Decode(file, settings, rows, why))
        return Result::Failure(why);
    out = std::move(rows.surface);
    return Result::Success();
}

Result EncodeJpeg(const uint32_t* pixels, int width, int height, size_t pitch, int quality,
                  std::vector<uint8_t>& out)
{
    jpeg_compress_struct cinfo;
    JpegControl err;
    InitControl(err, false);
    cinfo.err = &err.pub;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return Result::Failure(std::string("JPEG encoding failed: ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* s = pixels + static_cast<size_t>(cinfo.next_scanline) * pitch;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<uint8_t>(s[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(s[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(s[x]);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return Result::Success();
}

Result JpegQuantise(const uint32_t* pixels, int width, int height, size_t pitch, int maxColours,
                    ColourReduction& out)
{
    if (maxColours < 8) {
        // libjpeg's quantiser makes at least 8 colours.
        out = ReduceColors(pixels, width, height, pitch, maxColours);
        return Result::Success();
    }
    std::vector<uint8_t> jpeg;
    if (Result r = EncodeJpeg(pixels, width, height, pitch, 100, jpeg); !r)
        return r;
    DecodeSettings settings;
    settings.quantise = true;
    settings.colours = std::max(8, std::min(256, maxColours));  // libjpeg takes 8 to 256
    IndexRows rows;
    std::string why;
    if (!Decode(jpeg, settings, rows, why))
        return Result::Failure(why);
    std::vector<uint8_t>& indices = rows.indices;
    const std::vector<uint32_t>& colormap = rows.colormap;
    std::array<int, 256> remap;
    remap.fill(-1);
    out.palette.clear();
    for (uint8_t& i : indices) {
        if (remap[i] < 0) {
            remap[i] = static_cast<int>(out.palette.size());
            out.palette.push_back(i < colormap.size() ? colormap[i] : 0);
        }
        i = static_cast<uint8_t>(remap[i]);
    }
    out.indices = std::move(indices);
    return Result::Success();
}
