// 12-bit JPEG streams through the 12-bit IJG build, whose symbols carry their own prefix so that it
// lives beside the 8-bit library.
#include "image/JpegDecoder.h"

#include <cstdio>

#include "base/Zol.h"
#include "image/Image.h"

#if __has_include(<gdcmjpeg/12/jpeglib.h>)
#define BITS_IN_JSAMPLE 12
// The 12-bit build's header carries no C++ linkage of its own.
extern "C" {
// clang-format off
#include <gdcmjpeg/12/jpeglib.h>
#include <gdcmjpeg/12/jerror.h>
// clang-format on
}
#define ZOL_HAVE_JPEG12 1
#endif

#include <new>

namespace ZOL {

#ifdef ZOL_HAVE_JPEG12

namespace {

struct EndWatch {
  bool ended;
  void (*emit)(j_common_ptr, int);
};

void emitMessage(j_common_ptr cinfo, int level) {
  EndWatch* watch = static_cast<EndWatch*>(cinfo->client_data);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) watch->ended = true;
  watch->emit(cinfo, level);
}

constexpr int kDropBits = 12 - 8;  // the pixel keeps the top 8 of the 12 bits

}  // namespace

bool JpegDecoder::has12() { return true; }

int JpegDecoder::decode12(FILE* fp, Image& image, int xdir, int ydir) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  EndWatch watch = {false, jerr.emit_message};
  jerr.emit_message = emitMessage;
  jpeg_create_decompress(&cinfo);
  cinfo.client_data = &watch;
  if (Zol::isDebug(3)) jerr.trace_level += 1;
  jpeg_stdio_src(&cinfo, fp);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  int width = int(cinfo.output_width);
  int height = int(cinfo.output_height);
  JSAMPARRAY buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * cinfo.output_components, 1);
  // The 8-bit form of one row, from the library's pool so that a fatal error leaves nothing behind.
  unsigned char* narrow = reinterpret_cast<unsigned char*>(
      (*cinfo.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, size_t(width) + 1));
  Zol::outDebug(4, "COLOR: %d %d %d %d\n", int(cinfo.out_color_space), int(cinfo.quantize_colors),
                cinfo.actual_number_of_colors, cinfo.colormap ? 1 : 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, buffer, 1);
    const JSAMPLE* row = buffer[0];
    for (int i = 0; i < width; i++) {
      int v = int(row[i]) >> kDropBits;
      narrow[i] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    int line = ydir == 1 ? int(cinfo.output_scanline) - 1 : height - int(cinfo.output_scanline);
    putRow(image, line, narrow, width, xdir);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return finish(image, width, height, watch.ended);
}

#else

bool JpegDecoder::has12() { return false; }

int JpegDecoder::decode12(FILE*, Image&, int, int) {
  Zol::outWarning("JPEG: this build cannot decode 12-bit data\n");
  return 0;
}

#endif

}  // namespace ZOL
