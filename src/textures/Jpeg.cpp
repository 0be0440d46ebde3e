#include "textures/Jpeg.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void NoOutput(j_common_ptr) {}

// Decodes into `rows` (3 or 1 components per pixel after quantising); the caller's
// buffers are sized inside the callback, before any longjmp can skip them.
struct DecodeRequest {
    bool quantise = false;
    int colours = 256;
    int width = 0, height = 0;
    std::vector<uint8_t>* pixels = nullptr;     // RGB triplets, or indices when quantising
    std::vector<uint32_t>* colormap = nullptr;  // when quantising
};

bool Decode(std::span<const uint8_t> file, DecodeRequest& req, std::string& why)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = NoOutput;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        why = std::string("Damaged JPEG picture: ") + err.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        why = "Not a JPEG picture";
        return false;
    }
    if (cinfo.image_width < 1 || cinfo.image_height < 1 || cinfo.image_width > kMaxSurfaceSide ||
        cinfo.image_height > kMaxSurfaceSide) {
        jpeg_destroy_decompress(&cinfo);
        why = "JPEG size " + std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height) +
              " is not supported";
        return false;
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        why = "CMYK JPEG pictures are not supported";
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    if (req.quantise) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = req.colours;
        cinfo.two_pass_quantize = TRUE;
        cinfo.dither_mode = JDITHER_NONE;
    }
    jpeg_start_decompress(&cinfo);
    req.width = static_cast<int>(cinfo.output_width);
    req.height = static_cast<int>(cinfo.output_height);
    const size_t comps = static_cast<size_t>(cinfo.output_components);
    const size_t stride = static_cast<size_t>(req.width) * comps;
    req.pixels->assign(stride * req.height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = req.pixels->data() + static_cast<size_t>(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (req.quantise) {
        req.colormap->clear();
        for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
            uint32_t r = cinfo.colormap[0][i], g = cinfo.colormap[1][i], b = cinfo.colormap[2][i];
            req.colormap->push_back((r << 16) | (g << 8) | b);
        }
    }
    jpeg_finish_decompress(&cinfo);
    // Corrupt or missing data is only a warning to libjpeg (it fills in grey); such a
    // picture is not taken.
    const long warnings = err.pub.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    if (warnings > 0) {
        why = "Damaged JPEG picture";
        return false;
    }
    return true;
}

}  // namespace

Result LoadJpeg(std::span<const uint8_t> file, std::unique_ptr<Surface>& out)
{
    std::vector<uint8_t> rgb;
    DecodeRequest req;
    req.pixels = &rgb;
    std::string why;
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return Result::Failure("Not a JPEG picture");
    if (!Decode(file, req, why))
        return Result::Failure(why);
    auto s = Surface::Create(SurfaceFormat::Argb32, req.width, req.height, &why);
    if (!s)
        return Result::Failure(why);
    uint32_t* d = s->pixels32();
    for (size_t i = 0; i < static_cast<size_t>(req.width) * req.height; ++i)
        d[i] = 0xFF000000u | (static_cast<uint32_t>(rgb[i * 3]) << 16) | (static_cast<uint32_t>(rgb[i * 3 + 1]) << 8) |
               rgb[i * 3 + 2];
    out = std::move(s);
    return Result::Success();
}

Result EncodeJpeg(const uint32_t* pixels, int width, int height, size_t pitch, int quality,
                  std::vector<uint8_t>& out)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = NoOutput;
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
    std::vector<uint8_t> indices;
    std::vector<uint32_t> colormap;
    DecodeRequest req;
    req.quantise = true;
    req.colours = std::max(8, std::min(256, maxColours));  // libjpeg takes 8 to 256
    req.pixels = &indices;
    req.colormap = &colormap;
    std::string why;
    if (!Decode(jpeg, req, why))
        return Result::Failure(why);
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
