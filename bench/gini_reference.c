/* The yardstick for imgconv's speed: a plain C program that does only the necessary work on a
 * compressed GINI file - inflate the concatenated zlib streams after the heading line (the first
 * holds the heading copy and the 512-byte product definition block) into one pixel array, then
 * write the pixels with libpng as an 8-bit grey palette PNG at libpng's default settings, as the
 * library's PNG writer does.
 *
 *   gini_reference input.giniz output.png
 */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#define CHUNK 65536
#define PDB_SIZE 512

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: gini_reference input.giniz output.png\n");
    return 1;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) return 2;
  int c;
  while ((c = getc(in)) != EOF && c != '\n') {
  }

  static unsigned char inbuf[CHUNK];
  unsigned char head[2048];
  unsigned char* pixels = NULL;
  size_t total = 0, filled = 0;
  int stream = 0, width = 0, height = 0, ret = Z_OK;
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  if (inflateInit(&zs) != Z_OK) return 3;
  zs.next_out = head;
  zs.avail_out = sizeof head;
  for (;;) {
    if (zs.avail_in == 0) {
      size_t n = fread(inbuf, 1, CHUNK, in);
      if (n == 0) break;
      zs.next_in = inbuf;
      zs.avail_in = (uInt)n;
    }
    if (stream > 0 && zs.avail_out == 0) break; /* every row is filled */
    ret = inflate(&zs, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) {
      if (stream == 0) {
        /* The heading copy, then the block: its size octets give the pixel array. */
        size_t got = sizeof head - zs.avail_out;
        unsigned char* lf = memchr(head, '\n', got);
        unsigned char* pdb = lf ? lf + 1 : head;
        if ((size_t)(pdb - head) + PDB_SIZE > got) return 4;
        width = (pdb[16] << 8) | pdb[17];
        height = (pdb[18] << 8) | pdb[19];
        total = (size_t)width * (size_t)height;
        pixels = malloc(total ? total : 1);
        if (!pixels) return 5;
        zs.next_out = pixels;
        zs.avail_out = (uInt)total;
      }
      stream++;
      if (zs.avail_in >= 4 && memcmp(zs.next_in, "\r\r\n\x03", 4) == 0 && zs.avail_in == 4) break;
      inflateReset(&zs);
    } else if (ret != Z_OK) {
      break;
    }
  }
  filled = pixels ? total - zs.avail_out : 0;
  inflateEnd(&zs);
  fclose(in);
  if (!pixels || filled < total) return 6;

  FILE* out = fopen(argv[2], "wb");
  if (!out) return 7;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return 8;
  png_init_io(png, out);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; i++) palette[i].red = palette[i].green = palette[i].blue = (png_byte)i;
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, pixels + (size_t)y * (size_t)width);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  free(pixels);
  return fclose(out) == 0 ? 0 : 9;
}
