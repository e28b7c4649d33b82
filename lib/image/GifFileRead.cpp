// Reading a GIF: the screen descriptor and colour tables, the extensions before the first image,
// the image descriptor and the LZW data of the first image.
#include <cstring>

#include "base/Limits.h"
#include "base/Octets.h"
#include "base/Zol.h"
#include "geo/DomainTool.h"
#include "image/GifFile.h"
#include "image/ImageComment.h"

namespace ZOL {

namespace {

constexpr int kScreenBytes = 7;
constexpr int kDescriptorBytes = 9;
constexpr int kImageSeparator = 0x2C;
constexpr int kExtensionIntroducer = 0x21;
constexpr int kTrailer = 0x3B;
constexpr int kGraphicControl = 0xF9;
constexpr int kApplication = 0xFF;
constexpr int kComment = 0xFE;
constexpr int kMaxCodeBits = 12;
// The most pixels one byte of LZW data can stand for: every code takes at least 3 bits and stands
// for at most 4096 pixels. A screen larger than its file could fill is never allocated.
constexpr int64_t kMaxPixelsPerOctet = 4096 * 8 / 3 + 1;
// Comments are kept up to this length; the rest of a longer one is skipped.
constexpr int kMaxComment = 65536;
// Interlaced rows: four passes, each with its first row and its step.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

// The 16-bit fields of the screen and image descriptors, least significant octet first.
int le16(const unsigned char* p) { return int(Octets::getUL(p, 2)); }

}  // namespace

int GifFile::read(Image& img) {
  img.init();
  if (!opened || access != FileAttr::READ) return 0;
  unsigned char head[6 + kScreenBytes];
  int n = file.read(head, 6);
  if (n < 3 || memcmp(head, "GIF", 3) != 0) {
    Zol::outWarning("Not a GIF file: %s\n", name.get());
    return 0;
  }
  if (n < 6 || file.read(head + 6, kScreenBytes) != kScreenBytes) {
    Zol::outWarning("GIF file cut short in its header: %s\n", name.get());
    return 0;
  }
  const unsigned char* screen = head + 6;
  width = le16(screen);
  height = le16(screen + 2);
  int packed = screen[4];
  glob_color_exist = (packed >> 7) & 1;
  depth = ((packed >> 4) & 7) + 1;
  glob_color_size = 1 << ((packed & 7) + 1);
  // The background colour is an entry of the global table; without that table the index means
  // nothing, and one beyond the table names no colour: the screen is then left at index 0.
  background = glob_color_exist && screen[5] < glob_color_size ? screen[5] : 0;

  int64_t left = file.bytesLeft();
  if (!Limits::isSizeAllowed(width, height) || (left >= 0 && int64_t(width) * height > left * kMaxPixelsPerOctet)) {
    Zol::outError("GIF logical screen of %d x %d refused: %s\n", width, height, name.get());
    return 0;
  }
  img.set(width, height, 8);
  img.setColorType(1);
  img.setInfo("GIF");
  img.allocColors(glob_color_size);
  Zol::outDebug(2, "type: %s\n", "GIF");
  Zol::outDebug(2, "width: %d\n", width);
  Zol::outDebug(2, "height: %d\n", height);
  Zol::outDebug(2, "depth: %d\n", depth);
  Zol::outDebug(2, "bytes_per_line: %d\n", img.getBytesLine());
  if (glob_color_exist) {
    if (!readColorTable(img, glob_color_size)) return 0;
    Zol::outDebug(2, "color table size: %d\n", glob_color_size);
  }
  if (!img.allocData()) return 0;
  pix_ptr = 0;
  data_bits = temp_data = 0;
  data_size = data_ind = 0;

  // The blocks before the first image: extensions are read or skipped by their sub-blocks; any
  // other stray byte is passed over.
  for (;;) {
    unsigned char b;
    if (file.read(&b, 1) != 1 || b == kTrailer) {
      Zol::outWarning("GIF file holds no image: %s\n", name.get());
      return 0;
    }
    if (b == kImageSeparator) return readImage(img);
    if (b == kExtensionIntroducer && !readExtension(img)) {
      Zol::outWarning("GIF file cut short in an extension: %s\n", name.get());
      return 0;
    }
  }
}

int GifFile::readSubBlock(int& length) {
  unsigned char n;
  length = 0;
  if (file.read(&n, 1) != 1) return 0;
  if (n > 0 && file.read(data, n) != n) return 0;
  length = n;
  return 1;
}

int GifFile::skipSubBlocks() {
  int length = 1;
  while (length > 0)
    if (!readSubBlock(length)) return 0;
  return 1;
}

int GifFile::readExtension(Image& img) {
  unsigned char label;
  if (file.read(&label, 1) != 1) return 0;
  Zol::outDebug(2, "Graphics Control Extension\n");
  Zol::outDebug(2, "Extension Label: %2X\n", label);
  int length = 0;
  switch (label) {
    case kGraphicControl: {
      Zol::outDebug(2, "Control Extension\n");
      if (!readSubBlock(length)) return 0;
      if (length == 0) return 1;
      Zol::outDebug(2, "Block size: %d\n", length);
      if (length >= 4) {
        int flags = data[0];
        static const char* const kDisposal[] = {"No disposal specified\n", "Do not dispose. graphic left in tact\n",
                                                "Restore to background color\n", "Restore to previous image\n"};
        int disposal = (flags >> 2) & 7;
        if (disposal < 4) Zol::outDebug(2, "%s", kDisposal[disposal]);
        Zol::outDebug(2, (flags & 2) ? "User input expected\n" : "User input not expected\n");
        Zol::outDebug(2, (flags & 1) ? "Transparent index given\n" : "Transparent index not given\n");
        int delay = le16(data + 1);
        Zol::outDebug(2, "Delay time: %d %.2f\n", delay, delay / 100.0);
        Zol::outDebug(2, "Transparent color index: %d\n", data[3]);
        // The index names the transparent colour only when the flag says so.
        if (flags & 1) img.setTransColor(data[3]);
      }
      return skipSubBlocks();
    }
    case kApplication: {
      Zol::outDebug(2, "Application Extension\n");
      if (!readSubBlock(length)) return 0;
      if (length == 0) return 1;
      Zol::outDebug(2, "Block size: %d\n", length);
      if (length >= 11) {
        Zol::outDebug(2, "Application identifier: %8.8s\n", reinterpret_cast<const char*>(data));
        Zol::outDebug(2, "Application authentication: %3.3s\n", reinterpret_cast<const char*>(data + 8));
      }
      return skipSubBlocks();
    }
    case kComment: {
      // A comment may run over several sub-blocks: their text is one.
      Zol::outDebug(2, "Comment Data\n");
      String text(256);
      for (;;) {
        if (!readSubBlock(length)) return 0;
        if (length == 0) break;
        Zol::outDebug(2, "Block size: %d\n", length);
        if (text.length() + length <= kMaxComment) text.append(reinterpret_cast<const char*>(data), length);
      }
      applyComment(img, text.get());
      return 1;
    }
    default:
      return skipSubBlocks();
  }
}

// The comment's labels; a domain must describe the pixels: one of another size is dropped, and the
// image keeps the size its pixels were allocated with.
void GifFile::applyComment(Image& img, const char* text) {
  ImageComment::apply(img, text, [&img](const char* domain) {
    DomainVal dv;
    if (!DomainTool::decodeText(dv, domain)) return;
    if (dv.nx == img.getWidth() && dv.ny == img.getHeight())
      img.setDomain(dv);
    else
      Zol::outWarning("GIF domain of %d x %d does not fit the image of %d x %d; dropped\n", dv.nx, dv.ny,
                      img.getWidth(), img.getHeight());
  });
}

int GifFile::readColorTable(Image& img, int n) {
  if (n * 3 > kBufSize || file.read(data, n * 3) != n * 3) {
    Zol::outWarning("GIF file cut short in a colour table: %s\n", name.get());
    return 0;
  }
  for (int i = 0; i < n; i++) img.setColor(i, data[3 * i] / 255.0f, data[3 * i + 1] / 255.0f, data[3 * i + 2] / 255.0f);
  return 1;
}

int GifFile::readImage(Image& img) {
  unsigned char d[kDescriptorBytes];
  if (file.read(d, kDescriptorBytes) != kDescriptorBytes) {
    Zol::outWarning("GIF file cut short in an image descriptor: %s\n", name.get());
    return 0;
  }
  int left = le16(d), top = le16(d + 2), w = le16(d + 4), h = le16(d + 6), packed = d[8];
  Zol::outDebug(5, "X: %3d Y: %3d W: %3d H: %3d\n", left, top, w, h);
  if (w == 0 || h == 0) {
    Zol::outWarning("GIF image of %d x %d pixels refused: %s\n", w, h, name.get());
    return 0;
  }
  if (left + w > img.getWidth() || top + h > img.getHeight()) {
    if (left == 0 && top == 0)
      Zol::outWarning("GIF image of %d x %d is cut to its screen of %d x %d: %s\n", w, h, img.getWidth(),
                      img.getHeight(), name.get());
    else
      Zol::outWarning("GIF image of %d x %d at column %d, row %d is cut to its screen of %d x %d: %s\n", w, h, left,
                      top, img.getWidth(), img.getHeight(), name.get());
  }
  width = w;
  height = h;
  fillBackground(img, left, top);
  bool interlaced = (packed & 0x40) != 0;
  local_color_exist = (packed >> 7) & 1;
  local_color_size = 1 << ((packed & 7) + 1);
  if (local_color_exist) {
    // The image's own colour table replaces the global one.
    if (!img.allocColors(local_color_size) || !readColorTable(img, local_color_size)) return 0;
  }
  unsigned char minCode;
  if (file.read(&minCode, 1) != 1) {
    Zol::outWarning("GIF file cut short before its image data: %s\n", name.get());
    return 0;
  }
  if (minCode < 2 || minCode > 8) {
    Zol::outWarning("GIF LZW code size %d refused: %s\n", minCode, name.get());
    return 0;
  }
  code_size = minCode;
  clear_code = 1 << code_size;
  end_info_code = clear_code + 1;
  return decode(img, left, top, interlaced);
}

// The screen around the image shows the background colour, as viewers draw it; the image's own
// rectangle stays 0 until its pixels come, so a cut-short image is not passed off as background.
void GifFile::fillBackground(Image& img, int left, int top) {
  if (background == 0) return;
  const int sw = img.getWidth(), sh = img.getHeight();
  const int x0 = left < sw ? left : sw, x1 = left + width < sw ? left + width : sw;
  for (int y = 0; y < sh; y++) {
    unsigned char* row = img.getRowData(y);
    if (!row) return;
    if (y < top || y >= top + height) {
      memset(row, background, size_t(sw));
    } else {
      memset(row, background, size_t(x0));
      memset(row + x1, background, size_t(sw - x1));
    }
  }
}

// The image's pixels go to its place on the screen; those past the screen's edge are dropped.
int GifFile::decode(Image& img, int left, int top, bool interlaced) {
  coded_size = code_size + 1;
  coded_mask = (1 << coded_size) - 1;
  for (int i = 0; i < kTableSize; i++) {
    tab_pfix[i] = -1;
    tab_ext[i] = i;
  }
  tab_ind = end_info_code + 1;
  coded_prev = -1;
  pix_ptr = 0;
  num_pixel = 0;
  const int64_t total = int64_t(width) * height;
  int col = 0, row = 0, pass = 0;
  bool rowsLeft = true;
  const char* fault = nullptr;

  // Pushes the string of a code, last value first, so that popping gives it in order.
  auto pushString = [&](int c) {
    for (; c >= 0; c = tab_pfix[c])
      if (!pushPix(tab_ext[c])) return false;
    return true;
  };

  while (readData()) {
    int code = coded_data;
    if (code == clear_code) {
      coded_prev = -1;
      coded_size = code_size + 1;
      coded_mask = (1 << coded_size) - 1;
      tab_ind = end_info_code + 1;
      continue;
    }
    if (code == end_info_code) break;
    if (coded_prev == -1) {
      // The first code after a clear stands for one pixel value.
      if (code >= clear_code) {
        fault = "a first code that is no pixel value";
        break;
      }
      pushPix(code);
    } else {
      if (code > tab_ind) {
        fault = "a code beyond the table";
        break;
      }
      int first;
      bool ok;
      if (code < tab_ind) {
        ok = pushString(code);
        first = pix_ptr > 0 ? pix_stack[pix_ptr - 1] : 0;
      } else {
        // The code being defined: the previous string followed by its own first value.
        int c = coded_prev;
        while (tab_pfix[c] >= 0) c = tab_pfix[c];
        first = tab_ext[c];
        ok = pushPix(first) && pushString(coded_prev);
      }
      if (!ok) {
        fault = "a string longer than the pixel stack";
        break;
      }
      // A full table takes no more entries: the stream goes on with the codes it has until the
      // encoder sends a clear (a deferred clear).
      if (tab_ind < kTableSize) {
        tab_pfix[tab_ind] = coded_prev;
        tab_ext[tab_ind] = first;
        if (tab_ind == coded_mask && coded_size < kMaxCodeBits) {
          coded_size++;
          coded_mask = (1 << coded_size) - 1;
        }
        tab_ind++;
      }
    }
    coded_prev = code;

    for (int v = popPix(); v >= 0; v = popPix()) {
      if (!rowsLeft) continue;
      img.setPixel(left + col, top + row, v);
      num_pixel++;
      if (++col < width) continue;
      col = 0;
      if (!interlaced) {
        rowsLeft = ++row < height;
        continue;
      }
      // A pass whose first row lies below the image is skipped; nothing follows the fourth.
      row += kPassStep[pass];
      while (row >= height) {
        if (++pass >= 4) {
          rowsLeft = false;
          break;
        }
        row = kPassStart[pass];
      }
    }
  }
  pix_ptr = 0;
  if (fault) {
    Zol::outWarning("GIF image data broken by %s: %s\n", fault, name.get());
    return 0;
  }
  if (num_pixel < total) {
    Zol::outWarning("GIF image cut short: %lld of %lld pixels: %s\n", (long long)num_pixel, (long long)total,
                    name.get());
    return 0;
  }
  return 1;
}

}  // namespace ZOL
