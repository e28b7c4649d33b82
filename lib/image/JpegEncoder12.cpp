// 12-bit JPEG streams through the 12-bit IJG build.
#include "image/JpegEncoder.h"

#if __has_include(<gdcmjpeg/12/jpeglib.h>)
#define BITS_IN_JSAMPLE 12
// The 12-bit build's header carries no C++ linkage of its own.
extern "C" {
#include <gdcmjpeg/12/jpeglib.h>
}
#define ZOL_HAVE_JPEG12 1
#endif

namespace ZOL {

#ifdef ZOL_HAVE_JPEG12

int JpegEncoder::encode12(FILE* fp, const uint16_t* samples, int width, int height, int quality) {
  if (!fp || !samples || width <= 0 || height <= 0) return 0;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, fp);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              JDIMENSION(width), 1);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint16_t* src = samples + size_t(cinfo.next_scanline) * size_t(width);
    for (int i = 0; i < width; i++) row[0][i] = JSAMPLE(src[i] & 0x0FFF);
    jpeg_write_scanlines(&cinfo, row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 1;
}

#else

int JpegEncoder::encode12(FILE*, const uint16_t*, int, int, int) { return 0; }

#endif

}  // namespace ZOL
