/* The reference for the GRIB benchmark: the fields of a GRIB file decoded through the ecCodes C
 * API. The file is read into memory first; only the decoding is timed: a handle made from each
 * message in memory, its values taken as doubles, the handle deleted.
 *
 *   grib_eccodes_ref file [rounds]
 *
 * Prints one line: values decoded per round, the fastest round in seconds, the resident memory
 * before decoding and the peak resident memory (kB).
 */
#define _GNU_SOURCE  /* fmemopen */
#include <eccodes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static long residentKb(void) {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * 4;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "grib_eccodes_ref file [rounds]\n");
    return 1;
  }
  int rounds = argc > 2 ? atoi(argv[2]) : 1;
  FILE* f = fopen(argv[1], "rb");
  if (!f) return 6;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char* buf = malloc(size);
  if (!buf || fread(buf, 1, size, f) != (size_t)size) return 6;
  fclose(f);
  /* Fields are read from the bytes in memory, edition 2 messages of several fields field by field. */
  codes_grib_multi_support_on(NULL);
  /* Start-up of the library (its definitions) outside the timing. */
  codes_handle* warm = codes_handle_new_from_message(NULL, buf, size);
  if (warm) codes_handle_delete(warm);
  long before = residentKb();
  double best = 1e30;
  long total = 0;
  for (int r = 0; r < rounds; r++) {
    FILE* mem = fmemopen(buf, size, "rb");
    if (!mem) return 6;
    double t0 = now();
    total = 0;
    int err = 0;
    codes_handle* h;
    while ((h = codes_handle_new_from_file(NULL, mem, PRODUCT_GRIB, &err)) != NULL) {
      size_t count = 0;
      codes_get_size(h, "values", &count);
      double* v = malloc(count * sizeof(double));
      if (!v || codes_get_double_array(h, "values", v, &count) != 0) return 10;
      total += (long)count;
      free(v);
      codes_handle_delete(h);
    }
    double t = now() - t0;
    fclose(mem);
    if (t < best) best = t;
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  printf("%ld %.6f %ld %ld\n", total, best, before, ru.ru_maxrss);
  free(buf);
  return 0;
}
