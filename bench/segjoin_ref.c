/* Plain C reference for the segment joining benchmark: reads the rows of uncompressed 8-bit LRIT
 * segments prefix001..prefixNNN (header records walked for the header length, columns and lines),
 * stacks them in one buffer and writes them as the own image format does: a few header lines, then
 * the pixels in 10000-byte blocks, each one zlib stream at the default level.
 *
 *   segjoin_ref prefix num out
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

enum { kBlock = 10000 };

static int readSegment(const char* name, unsigned char** mosaic, size_t* used, int* width) {
  FILE* fp = fopen(name, "rb");
  unsigned char head[3], data[16];
  long hdr = -1, pos = 0;
  int cols = 0, rows = 0;
  if (!fp) return 0;
  while (hdr < 0 || pos < hdr) {
    int len, n;
    if (fread(head, 1, 3, fp) != 3) break;
    len = (head[1] << 8) | head[2];
    if (len < 3) break;
    n = len - 3 < (int)sizeof data ? len - 3 : (int)sizeof data;
    if (fread(data, 1, (size_t)n, fp) != (size_t)n) break;
    if (head[0] == 0 && n >= 5) hdr = ((long)data[1] << 24) | (data[2] << 16) | (data[3] << 8) | data[4];
    if (head[0] == 1 && n >= 6) {
      cols = (data[1] << 8) | data[2];
      rows = (data[3] << 8) | data[4];
    }
    fseek(fp, len - 3 - n, SEEK_CUR);
    pos += len;
  }
  if (hdr < 0 || cols <= 0 || rows <= 0 || (*width && cols != *width) || fseek(fp, hdr, SEEK_SET) != 0) {
    fclose(fp);
    return 0;
  }
  *width = cols;
  size_t bytes = (size_t)cols * (size_t)rows;
  unsigned char* grown = realloc(*mosaic, *used + bytes);
  if (!grown || fread(grown + *used, 1, bytes, fp) != bytes) {
    if (grown) *mosaic = grown;
    fclose(fp);
    return 0;
  }
  *mosaic = grown;
  *used += bytes;
  fclose(fp);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: segjoin_ref prefix num out\n");
    return 1;
  }
  int num = atoi(argv[2]), width = 0;
  unsigned char* mosaic = NULL;
  size_t used = 0;
  char name[300];
  for (int i = 1; i <= num; i++) {
    snprintf(name, sizeof name, "%s%03d", argv[1], i);
    printf("Processing: %s\n", name);
    if (!readSegment(name, &mosaic, &used, &width)) {
      fprintf(stderr, "segjoin_ref: cannot read %s\n", name);
      return 6;
    }
  }
  FILE* out = fopen(argv[3], "wb");
  if (!out) return 8;
  printf("Saving: %s\n", argv[3]);
  fprintf(out, "ZOLIMG4Z\n\nsegments\n%d %d\n", width, (int)(used / (size_t)(width ? width : 1)));
  /* One deflate state, reset for every block: each block is a complete stream of its own. */
  unsigned char block[kBlock + kBlock / 8 + 64];
  z_stream z;
  memset(&z, 0, sizeof z);
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return 3;
  for (size_t at = 0; at < used; at += kBlock) {
    z.next_in = mosaic + at;
    z.avail_in = (uInt)(used - at < kBlock ? used - at : kBlock);
    z.next_out = block;
    z.avail_out = sizeof block;
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) return 8;
    size_t n = sizeof block - z.avail_out;
    if (fwrite(block, 1, n, out) != n || deflateReset(&z) != Z_OK) return 8;
  }
  deflateEnd(&z);
  free(mosaic);
  return fclose(out) == 0 ? 0 : 8;
}
