/* Reference for the image I/O benchmark: the same 5120 x 5120 8-bit rows handed to libpng and zlib
 * directly, with the library defaults the image writers use (a 256-entry grey palette, default PNG
 * compression and filters; 10000-byte blocks each deflated at the default level as one stream).
 *
 *   ref_png_zlib png-write FILE [reps]    ref_png_zlib png-read FILE [reps]
 *   ref_png_zlib imgz-write FILE [reps]   ref_png_zlib imgz-read FILE [reps]
 *
 * Prints the mean and the shortest wall time of one operation in milliseconds. Peak memory is measured
 * from outside, for example with /usr/bin/time -v. */
#include <png.h>
#include <zlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* kOut leaves room for a 10000-byte block that does not compress: deflate then adds only a few
   bytes, so one call with 12000 bytes of output can finish the stream. */
enum { kSize = 5120, kBlock = 10000, kOut = 12000 };

/* The benchmark picture: smooth bands with a little noise, so that it compresses like imagery. */
static unsigned char pixelAt(unsigned x, unsigned y) {
  unsigned h = (x * 73856093u) ^ (y * 19349663u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (unsigned char)(((x / 16 + y / 24) & 127) + (((x * x + y * y) >> 14) & 63) + (h & 3));
}

static unsigned char* makeImage(void) {
  unsigned char* px = malloc((size_t)kSize * kSize);
  if (!px) return NULL;
  for (unsigned y = 0; y < kSize; y++)
    for (unsigned x = 0; x < kSize; x++) px[(size_t)y * kSize + x] = pixelAt(x, y);
  return px;
}

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static int writePng(const char* path, const unsigned char* px) {
  FILE* fp = fopen(path, "wb");
  if (!fp) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png ? png_create_info_struct(png) : NULL;
  /* The order matters: setjmp runs only once both structs exist. Later libpng errors jump back
     here with a nonzero result, so a failed creation and a failed write share one cleanup. */
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(fp);
    return 0;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  /* Entry i is the grey (i, i, i), so a pixel's index is also its grey level. */
  for (int i = 0; i < 256; i++) palette[i].red = palette[i].green = palette[i].blue = (png_byte)i;
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < kSize; y++) png_write_row(png, px + (size_t)y * kSize);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  /* Buffered bytes may reach the file only at the close, so its result decides success too. */
  return fclose(fp) == 0;
}

/* On success the caller owns the pixels in *out; on failure *out is left as it was. */
static int readPng(const char* path, unsigned char** out) {
  FILE* fp = fopen(path, "rb");
  if (!fp) return 0;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png ? png_create_info_struct(png) : NULL;
  unsigned char* px = NULL;
  png_bytepp rows = NULL;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, NULL);
    fclose(fp);
    free(px);
    free(rows);
    return 0;
  }
  png_init_io(png, fp);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  px = malloc((size_t)w * h);
  rows = malloc(sizeof(png_bytep) * h);
  /* png_error does not return: it jumps to the setjmp branch above, so the row loop never runs on
     a null buffer. */
  if (!px || !rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < h; y++) rows[y] = px + (size_t)y * w;
  png_read_image(png, rows);
  png_read_end(png, NULL);
  png_destroy_read_struct(&png, &info, NULL);
  fclose(fp);
  free(rows);
  *out = px;
  return 1;
}

static int writeImgz(const char* path, const unsigned char* px) {
  FILE* fp = fopen(path, "wb");
  if (!fp) return 0;
  fprintf(fp, "ZOLIMG4Z\n\n\n%d %d\n", kSize, kSize);
  z_stream zs;
  /* Zeroed allocator fields make zlib use its own default allocation functions. */
  memset(&zs, 0, sizeof zs);
  if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
  unsigned char out[kOut];
  size_t total = (size_t)kSize * kSize;
  int ok = 1;
  /* The picture's 26214400 bytes make 2621 full blocks and a last one of 4400. */
  for (size_t at = 0; at < total && ok; at += kBlock) {
    size_t n = total - at < kBlock ? total - at : kBlock;
    /* The reset starts a new stream but keeps the level and the allocated state, sparing an
       allocation per block. */
    deflateReset(&zs);
    zs.next_in = (Bytef*)(px + at);
    zs.avail_in = (uInt)n;
    zs.next_out = out;
    zs.avail_out = kOut;
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) ok = 0;
    size_t made = kOut - zs.avail_out;
    if (fwrite(out, 1, made, fp) != made) ok = 0;
  }
  deflateEnd(&zs);
  return fclose(fp) == 0 && ok;
}

static int readImgz(const char* path, unsigned char** result) {
  FILE* fp = fopen(path, "rb");
  if (!fp) return 0;
  char line[256];
  int w = 0, h = 0;
  /* The fourth line read, the one with the two sizes, is what stays in the buffer for sscanf. */
  for (int i = 0; i < 4; i++)
    if (!fgets(line, sizeof line, fp)) return fclose(fp), 0;
  if (sscanf(line, "%d %d", &w, &h) != 2) return fclose(fp), 0;
  size_t total = (size_t)w * h, filled = 0;
  unsigned char* px = calloc(total, 1);
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  if (!px || inflateInit(&zs) != Z_OK) return fclose(fp), free(px), 0;
  unsigned char in[kBlock];
  int ok = 1;
  size_t n;
  while (ok && (n = fread(in, 1, kBlock, fp)) > 0) {
    zs.next_in = in;
    zs.avail_in = (uInt)n;
    /* Input chunks do not line up with the streams: one chunk may end a stream and begin the next.
       The loop therefore goes on until the chunk is used up or the picture is full, and
       inflateReset leaves the unread input in place for the next stream. */
    while (zs.avail_in > 0 && filled < total) {
      zs.next_out = px + filled;
      zs.avail_out = (uInt)(total - filled);
      int st = inflate(&zs, Z_NO_FLUSH);
      filled = total - zs.avail_out;
      if (st == Z_STREAM_END)
        inflateReset(&zs);
      else if (st != Z_OK) ok = 0;
    }
  }
  inflateEnd(&zs);
  fclose(fp);
  *result = px;
  /* The buffer has been handed over even when this reports failure, so the caller frees it either
     way. */
  return ok && filled == total;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s png-write|png-read|imgz-write|imgz-read FILE [reps]\n", argv[0]);
    return 1;
  }
  const char* mode = argv[1];
  const char* path = argv[2];
  int reps = argc > 3 ? atoi(argv[3]) : 3;
  if (reps < 1) reps = 1;
  /* Only parts of the mode are tested: "write" anywhere selects writing, a leading "png" selects
     PNG, and everything else falls to the imgz reader. */
  int writing = strstr(mode, "write") != NULL, png = strncmp(mode, "png", 3) == 0;
  unsigned char* src = writing ? makeImage() : NULL;
  if (writing && !src) return 3;
  /* The clock starts after makeImage, so building the picture is not counted. */
  double start = now(), best = 1e30;
  for (int r = 0; r < reps; r++) {
    double t0 = now();
    int ok;
    if (writing) {
      ok = png ? writePng(path, src) : writeImgz(path, src);
    } else {
      unsigned char* px = NULL;
      ok = png ? readPng(path, &px) : readImgz(path, &px);
      /* Freed before the time is taken, so a read includes its allocation and release. After a
         failed readPng this is a harmless free of null. */
      free(px);
    }
    if (!ok) {
      fprintf(stderr, "%s %s failed\n", mode, path);
      return 2;
    }
    if (now() - t0 < best) best = now() - t0;
  }
  printf("%s mean %.1f ms min %.1f ms\n", mode, (now() - start) * 1000.0 / reps, best * 1000.0);
  free(src);
  return 0;
}
