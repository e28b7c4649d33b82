// 8-bit JPEG streams through libjpeg.
#include "image/JpegDecoder.h"

#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "base/Zol.h"
#include "image/Image.h"

namespace ZOL {

namespace {

// Notes the library's "premature end of data" warning, then lets the standard handler speak.
struct EndWatch {
  bool ended;
  void (*emit)(j_common_ptr, int);
};

void emitMessage(j_common_ptr cinfo, int level) {
  EndWatch* watch = static_cast<EndWatch*>(cinfo->client_data);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) watch->ended = true;
  watch->emit(cinfo, level);
}

}  // namespace

int JpegDecoder::decode8(FILE* fp, Image& image, int xdir, int ydir) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  // The standard error manager: a fatal error prints the library's message and ends the process.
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
  Zol::outDebug(4, "COLOR: %d %d %d %d\n", int(cinfo.out_color_space), int(cinfo.quantize_colors),
                cinfo.actual_number_of_colors, cinfo.colormap ? 1 : 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, buffer, 1);
    int line = ydir == 1 ? int(cinfo.output_scanline) - 1 : height - int(cinfo.output_scanline);
    putRow(image, line, buffer[0], width, xdir);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return finish(image, width, height, watch.ended);
}

}  // namespace ZOL
