#include "image/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Const.h"
#include "base/DateTool.h"
#include "base/Limits.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "geo/DomainTool.h"
#include "image/ImageComment.h"
#include "image/RGB.h"

namespace ZOL {

namespace {

constexpr int MISS = Const::MISS;
constexpr int kPalette = 256;
constexpr int kTexts = 7;
constexpr int kSigBytes = 8;

// libpng sizes some of its own buffers by chunk lengths read from the file: a text chunk that claims
// a gigabyte and a half in a file of one kilobyte would be allocated before its bytes turn out to be
// missing. No single buffer of the reader may pass this: the largest row libpng accepts (a million
// pixels of 16-bit RGBA) needs 8 MB.
constexpr png_alloc_size_t kMaxLibpngAlloc = png_alloc_size_t(64) * 1024 * 1024;

png_voidp boundedMalloc(png_structp, png_alloc_size_t n) { return n <= kMaxLibpngAlloc ? std::malloc(n) : nullptr; }
void plainFree(png_structp, png_voidp p) { std::free(p); }

// How the rows reach libpng.
enum RowMode {
  kRowsAsStored = 0,  // the image's own rows, handed over in place
  kRowsThroughLut = 1,  // each byte through a 256-entry table (data values with a transparent value)
  kRowsTrueColour = 2,  // three bytes red, green, blue per pixel
};

}  // namespace

// Everything libpng needs for one write, prepared before libpng runs. Plain data only: the libpng
// calls run in a frame that may be left by longjmp, where nothing may need a destructor.
struct PngWriteJob {
  FILE* fp;
  Image* img;
  png_uint_32 width, height;
  int bit_depth;
  int color_type;
  png_color palette[kPalette];
  int num_palette;
  png_byte alpha[kPalette];
  int num_alpha;
  png_color_16 trans_rgb;
  int has_trans_rgb;
  int row_mode;
  png_byte lut[kPalette];
  png_bytep rowbuf;
  png_size_t row_bytes;
  char title[40];
  char created[50];
  char datim[50];
  char info[80];
  char domain[256];
  char comment[1000];
  png_text text[kTexts];
  int num_text;
};

// What one read learns from libpng before the pixels come, and where they go.
struct PngReadJob {
  FILE* fp;
  Image* img;
  png_uint_32 width, height;
  int bit_depth, color_type, interlace, compression, filter;
  png_colorp palette;
  int num_palette;
  png_byte trans_alpha[kPalette];  // copied: the transformations may change libpng's own
  int num_trans;
  png_color_16 trans_color;
  int has_trans;
  png_textp text;
  png_size_t row_bytes;
  int channels;
  png_bytepp rows;
};

// A tRNS sample beyond what the bit depth can hold matches no pixel (libpng warns of it and keeps
// it): it names no transparent colour, rather than one that no pixel can have.
static bool sampleFits(unsigned sample, int bitDepth) { return bitDepth >= 16 || sample < (1u << bitDepth); }

// ---------------------------------------------------------------------------------------------
// libpng frames (plain data only; png_error leaves them by longjmp)

static void trueColourRow(Image* img, int y, png_bytep out) {
  int w = img->getWidth();
  if (img->getDepth() == 24 && img->getBitsPixel() == 24 && img->getByteOrder() == 1 &&
      int64_t(img->getBytesLine()) >= int64_t(w) * 3) {
    const unsigned char* row = img->getRowData(y);
    if (row) {
      memcpy(out, row, size_t(w) * 3);
      return;
    }
  }
  for (int x = 0; x < w; x++) {
    int v = img->getPixel(x, y);
    out[3 * x] = png_byte(v >> 16);
    out[3 * x + 1] = png_byte(v >> 8);
    out[3 * x + 2] = png_byte(v);
  }
}

int PngFile::writeCore(PngWriteJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, job->fp);
  png_set_IHDR(png, info, job->width, job->height, job->bit_depth, job->color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job->num_palette > 0) png_set_PLTE(png, info, job->palette, job->num_palette);
  if (job->num_alpha > 0) png_set_tRNS(png, info, job->alpha, job->num_alpha, nullptr);
  if (job->has_trans_rgb) png_set_tRNS(png, info, nullptr, 0, &job->trans_rgb);
  png_set_text(png, info, job->text, job->num_text);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < job->height; y++) {
    Image* img = job->img;
    if (job->row_mode == kRowsAsStored) {
      png_write_row(png, img->getRowData(int(y)));
    } else if (job->row_mode == kRowsThroughLut) {
      const unsigned char* row = img->getRowData(int(y));
      for (png_uint_32 x = 0; x < job->width; x++) job->rowbuf[x] = job->lut[row[x]];
      png_write_row(png, job->rowbuf);
    } else {
      trueColourRow(img, int(y), job->rowbuf);
      png_write_row(png, job->rowbuf);
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

int PngFile::readCore(PngReadJob* job) {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr,
                                             boundedMalloc, plainFree);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  png_infop end = png_create_info_struct(png);
  if (!info || !end) {
    png_destroy_read_struct(&png, info ? &info : nullptr, end ? &end : nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, &end);
    return 0;
  }
  png_init_io(png, job->fp);
  png_set_sig_bytes(png, kSigBytes);
  png_read_info(png, info);
  png_get_IHDR(png, info, &job->width, &job->height, &job->bit_depth, &job->color_type, &job->interlace,
               &job->compression, &job->filter);
  Zol::outDebug(2, "Width: %u\n", unsigned(job->width));
  Zol::outDebug(2, "Height: %u\n", unsigned(job->height));
  Zol::outDebug(2, "Depth: %d\n", job->bit_depth);
  Zol::outDebug(2, "Color Type: %d\n", job->color_type);
  Zol::outDebug(2, "Interlace: %d\n", job->interlace);
  Zol::outDebug(2, "Compression: %d\n", job->compression);
  Zol::outDebug(2, "Filter: %d\n", job->filter);
  png_bytep alpha = nullptr;
  png_color_16p transColor = nullptr;
  job->num_trans = -1;
  job->has_trans = png_get_tRNS(png, info, &alpha, &job->num_trans, &transColor) != 0;
  Zol::outDebug(3, "TRANS: %d %p %d %p\n", job->has_trans, static_cast<void*>(alpha), job->num_trans,
                static_cast<void*>(transColor));
  if (job->has_trans) {
    if (alpha && job->num_trans > 0)
      memcpy(job->trans_alpha, alpha, size_t(job->num_trans < kPalette ? job->num_trans : kPalette));
    else
      job->num_trans = 0;
    if (transColor) job->trans_color = *transColor;
  }
  job->num_palette = 0;
  if (!png_get_PLTE(png, info, &job->palette, &job->num_palette)) job->num_palette = 0;

  // Deliver one byte per grey or palette pixel and three per colour pixel: 16-bit samples lose
  // their low byte, packed samples are unpacked, grey is scaled to 8 bits, alpha is dropped.
  if (job->bit_depth == 16) png_set_strip_16(png);
  if (job->bit_depth < 8) {
    if (job->color_type == PNG_COLOR_TYPE_PALETTE)
      png_set_packing(png);
    else
      png_set_expand_gray_1_2_4_to_8(png);
  }
  if (job->color_type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (job->interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  job->row_bytes = png_get_rowbytes(png, info);
  job->channels = png_get_channels(png, info);

  png_textp text = nullptr;
  int count = png_get_text(png, info, &text, nullptr);
  job->text = text;
  if (!setupImage(*job)) {
    png_destroy_read_struct(&png, &info, &end);
    return 0;
  }
  applyTexts(*job, count);
  png_read_image(png, job->rows);
  png_read_end(png, end);
  text = nullptr;
  count = png_get_text(png, end, &text, nullptr);
  job->text = text;
  applyTexts(*job, count);
  png_destroy_read_struct(&png, &info, &end);
  return 1;
}

// ---------------------------------------------------------------------------------------------

PngFile::PngFile() : opened(false), access(0) { init(); }

PngFile::PngFile(const char* fname, int acc) : opened(false), access(0) {
  init();
  open(fname, acc);
}

PngFile::~PngFile() { close(); }

int PngFile::init() {
  use_inter = 0;
  StrLib::copy(title, sizeof title, "ZOL Graphic");
  comment[0] = '\0';
  return 1;
}

int PngFile::open(const char* fname, int acc) {
  if (opened) close();
  access = acc;
  name.copy(fname ? fname : "");
  if (!fname || !*fname) return 0;
  opened = OutputFile::openByAccess(acc, fname, file, output) != 0;
  return opened ? 1 : 0;
}

int PngFile::close() {
  if (!opened) return 1;
  OutputFile::closeByAccess(access, file, output);
  opened = false;
  return 1;
}

int PngFile::setTitle(const char* text) {
  StrLib::copy(title, sizeof title, text);
  return 1;
}

int PngFile::setComment(const char* text) {
  StrLib::copy(comment, sizeof comment, text);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Writing

static void addText(PngWriteJob& job, const char* key, char* text) {
  png_text& t = job.text[job.num_text++];
  memset(&t, 0, sizeof t);
  t.compression = PNG_TEXT_COMPRESSION_NONE;
  t.key = const_cast<char*>(key);
  t.text = text;
  t.text_length = strlen(text);
}

int PngFile::prepareWrite(Image& img, PngWriteJob& job) {
  memset(&job, 0, sizeof job);
  job.fp = output.file().getFP();
  job.img = &img;
  int w = img.getWidth(), h = img.getHeight();
  if (!img.validData() || !Limits::isSizeAllowed(w, h) || !img.getRowData(h - 1)) {
    Zol::outError("Image has no pixels to write\n");
    return 0;
  }
  job.width = png_uint_32(w);
  job.height = png_uint_32(h);
  int ctype = img.getColorType();
  int d = img.getDepth();
  int trans = img.getTransColor();

  if (ctype == 0) {
    job.bit_depth = 8;
    job.color_type = PNG_COLOR_TYPE_RGB;
    job.row_mode = kRowsTrueColour;
    job.row_bytes = png_size_t(w) * 3;
    if (trans >= 0) {
      job.has_trans_rgb = 1;
      job.trans_rgb.red = png_uint_16(RGB::redOf(trans));
      job.trans_rgb.green = png_uint_16(RGB::grnOf(trans));
      job.trans_rgb.blue = png_uint_16(RGB::bluOf(trans));
    }
  } else {
    if (d != 1 && d != 2 && d != 4 && d != 8) {
      Zol::outError("A palette PNG holds pixels of 1, 2, 4 or 8 bits, not %d\n", d);
      return 0;
    }
    job.bit_depth = d;
    job.color_type = PNG_COLOR_TYPE_PALETTE;
    job.row_mode = kRowsAsStored;
    job.row_bytes = (png_size_t(w) * png_size_t(d) + 7) / 8;
    if (png_size_t(img.getBytesLine()) < job.row_bytes) {
      Zol::outError("Image rows of %d bytes are too short for %d pixels\n", img.getBytesLine(), w);
      return 0;
    }
    int n = 1 << d;  // a PNG palette never holds more entries than the bit depth can index
    job.num_palette = n;
    bool dataValues = ctype != 1 && d == 8;
    if (dataValues && trans >= 0 && trans < n) {
      // Data values with a transparent value: the transparent value takes entry 0 and the other
      // values keep their grey, so every pixel still reads as its own value.
      job.palette[0].red = job.palette[0].green = job.palette[0].blue = png_byte(trans);
      int k = 1;
      for (int v = 0; v < n; v++) {
        if (v == trans) continue;
        job.palette[k].red = job.palette[k].green = job.palette[k].blue = png_byte(v);
        job.lut[v] = png_byte(k);
        k++;
      }
      job.lut[trans] = 0;
      job.alpha[0] = 0;
      job.num_alpha = 1;
      job.row_mode = kRowsThroughLut;
    } else {
      for (int i = 0; i < n; i++) {
        if (ctype == 1 && img.hasColors()) {
          if (i < img.getNumColors()) {
            job.palette[i].red = png_byte(RGB::toByte(img.getRed(i)));
            job.palette[i].green = png_byte(RGB::toByte(img.getGrn(i)));
            job.palette[i].blue = png_byte(RGB::toByte(img.getBlu(i)));
          }
        } else {
          job.palette[i].red = job.palette[i].green = job.palette[i].blue = png_byte(i);
        }
      }
      if (trans >= 0 && trans < n) {
        for (int i = 0; i < n; i++) job.alpha[i] = 255;
        job.alpha[trans] = 0;
        job.num_alpha = n;
      } else if (trans != -1) {
        Zol::outWarning("Transparent colour %d is not in the palette; written without transparency\n", trans);
      }
    }
  }
  if (job.row_mode != kRowsAsStored) {
    job.rowbuf = new (std::nothrow) png_byte[job.row_bytes];
    if (!job.rowbuf) {
      Zol::outError("Unable to allocate a PNG row\n");
      return 0;
    }
  }

  StrLib::copy(job.title, sizeof job.title, title);
  String now(60);
  DateTool::getCurrent("RFC1123", now);
  StrLib::copy(job.created, sizeof job.created, now.get());
  StrLib::copy(job.datim, sizeof job.datim, img.getDatim());
  StrLib::copy(job.info, sizeof job.info, img.getInfo());
  StrLib::copy(job.comment, sizeof job.comment, comment);
  addText(job, "Title", job.title);
  addText(job, "Software", const_cast<char*>("ZOL - Skyfold v6.0"));
  addText(job, "Creation Time", job.created);
  addText(job, "Date/Time", job.datim);
  addText(job, "Information", job.info);
  if (img.getDomainProj() != MISS) {
    // The whole domain text, with the grid size of the pixels it describes.
    DomainVal dv = img.getDomainVal();
    dv.nx = w;
    dv.ny = h;
    Domain dom;
    dom.set(dv);
    String text(sizeof job.domain);
    dom.toString(text);
    StrLib::copy(job.domain, sizeof job.domain, text.get());
    addText(job, "Plot Domain", job.domain);
  }
  if (comment[0]) addText(job, "Comment", job.comment);
  return 1;
}

int PngFile::write(Image& img) {
  if (!opened || access != FileAttr::WRITE) return 0;
  Zol::outDebug(3, "width: %d\n", img.getWidth());
  Zol::outDebug(3, "height: %d\n", img.getHeight());
  Zol::outDebug(3, "depth: %d\n", img.getDepth());
  Zol::outDebug(3, "bytes_per_line: %d\n", img.getBytesLine());
  Zol::outDebug(3, "trans_color: %d\n", img.getTransColor());
  PngWriteJob* job = new (std::nothrow) PngWriteJob;
  if (!job) {
    Zol::outError("Unable to allocate a PNG writer\n");
    return 0;
  }
  int ok = prepareWrite(img, *job) && writeCore(job);
  delete[] job->rowbuf;
  delete job;
  // The file takes its name only once every byte and the close succeeded.
  int done = output.finish(ok);
  opened = false;
  if (!done) Zol::outError("Unable to write PNG file: %s\n", name.get());
  return done;
}

int PngFile::write(const char* fname, Image& img) {
  if (!open(fname, FileAttr::WRITE)) return 0;
  return write(img);
}

// ---------------------------------------------------------------------------------------------
// Reading

// Decodes a domain text read from a file (full form only) and sets it with the pixels' own size.
void PngFile::applyDomain(Image& img, const char* text, int w, int h) {
  DomainVal dv;
  if (!DomainTool::decodeText(dv, text)) return;
  dv.nx = w;
  dv.ny = h;
  img.setDomain(dv);
}

void PngFile::applyTexts(PngReadJob& job, int count) {
  Image& img = *job.img;
  int w = int(job.width), h = int(job.height);
  for (int i = 0; i < count; i++) {
    const png_text& t = job.text[i];
    if (!t.key || !t.text) continue;
    if (StrLib::equal(t.key, "Comment")) {
      ImageComment::apply(img, t.text, [&](const char* domain) { applyDomain(img, domain, w, h); });
    } else if (StrLib::equal(t.key, "Plot Domain")) {
      applyDomain(img, t.text, w, h);
    } else if (StrLib::equal(t.key, "Information")) {
      img.setInfo(t.text);
    } else if (StrLib::equal(t.key, "Date/Time")) {
      ImageComment::setDate(img, t.text);
    }
  }
  // The pixels are as IHDR says, whatever a domain text claimed.
  img.setWidth(w);
  img.setHeight(h);
}

int PngFile::setupImage(PngReadJob& job) {
  Image& img = *job.img;
  int w = int(job.width), h = int(job.height);
  if (!Limits::isSizeAllowed(job.width, job.height)) {
    Zol::outError("PNG size %u x %u refused\n", unsigned(job.width), unsigned(job.height));
    return 0;
  }
  img.setInfo("PNG");
  bool colour = (job.color_type & PNG_COLOR_MASK_COLOR) && job.color_type != PNG_COLOR_TYPE_PALETTE;
  int bytes = colour ? 3 : 1;
  if (job.row_bytes != png_size_t(w) * bytes) {
    Zol::outError("PNG rows of %lu bytes do not fit %d pixels\n", (unsigned long)job.row_bytes, w);
    return 0;
  }
  img.set(w, h, 8 * bytes);
  img.setByteOrder(1);
  if (job.color_type == PNG_COLOR_TYPE_PALETTE) {
    img.setColorType(1);
    img.setRedMask(0);
    img.setGrnMask(0);
    img.setBluMask(0);
    if (job.num_palette > 0 && img.allocColors(job.num_palette)) {
      for (int i = 0; i < job.num_palette; i++)
        img.setColor(i, job.palette[i].red / 255.0f, job.palette[i].green / 255.0f, job.palette[i].blue / 255.0f);
    }
    if (job.has_trans) {
      // The transparent colour is the first entry whose alpha is 0; every such entry is marked.
      for (int i = 0; i < job.num_trans && i < job.num_palette && i < kPalette; i++) {
        if (job.trans_alpha[i] != 0) continue;
        if (img.getTransColor() == -1) img.setTransColor(i);
        img.setColor(i, -1, -1, -1);
      }
    }
  } else if (colour) {
    img.setColorType(0);
    img.setRedMask(0xFF0000);
    img.setGrnMask(0xFF00);
    img.setBluMask(0xFF);
    const png_color_16& t = job.trans_color;
    if (job.has_trans && !(job.color_type & PNG_COLOR_MASK_ALPHA) && sampleFits(t.red, job.bit_depth) &&
        sampleFits(t.green, job.bit_depth) && sampleFits(t.blue, job.bit_depth)) {
      int shift = job.bit_depth == 16 ? 8 : 0;
      img.setTransColor(RGB::pack(t.red >> shift, t.green >> shift, t.blue >> shift));
    }
  } else if (job.has_trans && !(job.color_type & PNG_COLOR_MASK_ALPHA) &&
             sampleFits(job.trans_color.gray, job.bit_depth)) {
    // Grey with a transparent grey level, in the 8-bit scale the pixels are delivered in.
    int g = job.trans_color.gray;
    if (job.bit_depth == 16)
      g >>= 8;
    else if (job.bit_depth < 8)
      g = g * 255 / ((1 << job.bit_depth) - 1);
    img.setTransColor(g);
  }
  if (!img.allocData() || !img.validData()) return 0;
  job.rows = new (std::nothrow) png_bytep[size_t(h)];
  if (!job.rows) {
    Zol::outError("Unable to allocate PNG row pointers\n");
    return 0;
  }
  for (int y = 0; y < h; y++) job.rows[y] = img.getRowData(y);
  return 1;
}

int PngFile::read(Image& img) {
  if (!opened || access != FileAttr::READ) return 0;
  unsigned char sig[kSigBytes];
  if (file.read(sig, kSigBytes) != kSigBytes || png_sig_cmp(sig, 0, kSigBytes) != 0) {
    Zol::outWarning("Not a PNG file: %s\n", name.get());
    return 0;
  }
  img.init();
  PngReadJob job;
  memset(&job, 0, sizeof job);
  job.fp = file.getFP();
  job.img = &img;
  int ok = readCore(&job);
  delete[] job.rows;
  if (!ok) {
    Zol::outError("Unable to read PNG file: %s\n", name.get());
    close();
    return 0;
  }
  return 1;
}

int PngFile::read(const char* fname, Image& img) {
  if (!open(fname, FileAttr::READ)) return 0;
  return read(img);
}

}  // namespace ZOL
