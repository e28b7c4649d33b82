// PNG files: written files checked by independent readers (pngcheck, Python's PIL and a chunk
// parser), round trips, and PNG files made by other encoders (interlaced, 1/2/4/16-bit, alpha).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/FileAttr.h"
#include "geo/Domain.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "image/PngFile.h"
#include "support/TestSupport.h"

using ZOL::FileAttr;
using ZOL::Image;
using ZOL::ImageFile;
using ZOL::PngFile;

namespace {

// Independent PNG tools in Python: a chunk lister, a summary by PIL, and a small encoder (any bit
// depth, colour type and Adam7 interlacing) for files that this library did not write.
const char* kOracle = R"PY(
import re, struct, sys, zlib
from PIL import Image

def chunks(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, out = 8, []
    while pos < len(data):
        n, = struct.unpack('>I', data[pos:pos + 4])
        out.append((data[pos + 4:pos + 8].decode(), data[pos + 8:pos + 8 + n]))
        pos += 12 + n
    return out

def texts(path):
    out = []
    for t, d in chunks(path):
        if t == 'tEXt':
            k, v = d.split(b'\0', 1)
            k, v = k.decode('latin-1'), v.decode('latin-1')
            if k == 'Creation Time':
                v = '<time>' if re.fullmatch(r'\d\d [A-Z]{3} \d{4} \d\d:\d\d:\d\d GMT', v) else 'BAD ' + v
            out.append('%s=%s' % (k, v))
    return out

def summary(path):
    cs = chunks(path)
    ihdr = struct.unpack('>IIBBBBB', cs[0][1])
    print('chunks', ' '.join(t for t, d in cs if t != 'tEXt'))
    print('ihdr', *ihdr)
    for line in texts(path): print('text', line)
    im = Image.open(path)
    print('mode', im.mode)
    if im.mode == 'P':
        pal = im.getpalette()
        print('palette', len(pal) // 3, pal[:12])
        print('black tail', all(v == 0 for v in pal[12:]) if len(pal) > 12 else None)
    tr = im.info.get('transparency')
    if isinstance(tr, bytes): tr = list(tr)
    print('trans', tr)
    print('pixels', list(im.getdata()))

def pack(samples, depth):
    if depth == 16: return b''.join(struct.pack('>H', s) for s in samples)
    if depth == 8: return bytes(samples)
    out, acc, n = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        n += depth
        if n == 8: out.append(acc); acc, n = 0, 0
    if n: out.append(acc << (8 - n))
    return bytes(out)

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]

def encode(path, w, h, depth, ctype, pixel, interlace=0, plte=None, trns=None, text=None):
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = bytearray()
    for xs, ys, dx, dy in passes:
        cols = range(xs, w, dx)
        if not cols: continue
        for y in range(ys, h, dy):
            samples = []
            for x in cols: samples.extend(pixel(x, y))
            raw += b'\0' + pack(samples, depth)
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, interlace))
    if text: out += chunk(b'tEXt', text)
    if plte: out += chunk(b'PLTE', bytes(plte))
    if trns is not None: out += chunk(b'tRNS', bytes(trns))
    out += chunk(b'IDAT', zlib.compress(bytes(raw))) + chunk(b'IEND', b'')
    open(path, 'wb').write(out)
)PY";

// Hands kOracle to the base class under the name pngoracle, so snippets passed to run() can call
// its functions, such as chunks, texts and encode, directly. What a snippet prints comes back as
// one string with its final newline, which is why the expected texts end in a newline.
class Oracle : public ZOLTest::PythonOracle {
public:
  Oracle() : PythonOracle("pngoracle", kOracle) {}
  // The path is pasted between single quotes into Python source, so it must hold no quote or
  // backslash.
  std::string summary(const std::string& path) { return run("summary('" + path + "')\n"); }
};

// Builds an 8-bit image from w * h values given row by row. The function must return void because
// ASSERT_EQ leaves it with a plain return; such a failure ends only this helper, and the calling
// test runs on.
void make8(Image& img, int w, int h, const std::vector<unsigned char>& px) {
  img.set(w, h, 8);
  ASSERT_EQ(img.allocData(), 1);
  // Row y starts at px[y * w]: for the 3 by 2 image {1, 2, 3, 4, 5, 6}, row 1 starts at px[3] and
  // holds 4, 5, 6.
  for (int y = 0; y < h; y++) img.setRow(y, px.data() + y * w);
}

// Writes through ImageFile, not PngFile, so that most tests also cover the general entry point.
// Only a return of exactly 1 counts as success.
bool writePng(Image& img, const std::string& path) { return ImageFile().write(path.c_str(), 4, img) == 1; }

// Runs pngcheck in verbose mode, which names the chunks it meets, so callers can search the text
// for PLTE or tRNS. Standard error is merged into the result so that a failing expectation can
// print the whole report.
std::string pngcheck(const std::string& path, int* status) {
  return ZOLTest::runCapture("pngcheck -v '" + path + "' 2>&1", status);
}

// The 3,2 after the centre is the grid size. It equals the pixel size of the images that carry
// this domain, so the domain text has no reason to change on the way through a file.
const char* kDomain = "lamb:25:-95:25:25:,38.5,-98,3,2,0.08,0.08";

}  // namespace

// Pins the whole layout of a grey image without a colour table: it is written as a palette image
// whose 256 entries are the grey ramp, so each pixel byte stays its own index.
TEST(PngFile, GreyImageLayout) {
  ZOL_REQUIRE_TOOL("pngcheck");
  Oracle o;
  Image img;
  make8(img, 3, 2, {1, 2, 3, 4, 5, 6});
  img.setDatim("12Z 25 DEC 08");
  img.setInfo("grey");
  std::string path = o.file("grey.png");
  ASSERT_TRUE(writePng(img, path));
  // Starts at -1 so that a status that was never filled in cannot pass for success.
  int status = -1;
  std::string check = pngcheck(path, &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
  EXPECT_NE(check.find("PLTE"), std::string::npos);
  EXPECT_EQ(check.find("tRNS"), std::string::npos);
  // The ihdr line is width, height, bit depth, colour type (3 is palette), compression, filter and
  // interlace. The chunks line leaves out tEXt, so it says nothing of where the texts stand; their
  // order among themselves shows in the text lines. The creation time changes with each run, so
  // the oracle checks its form and prints <time> instead.
  EXPECT_EQ(o.summary(path),
            "chunks IHDR PLTE IDAT IEND\n"
            "ihdr 3 2 8 3 0 0 0\n"
            "text Title=ZOL Graphic\n"
            "text Software=ZOL - Skyfold v6.0\n"
            "text Creation Time=<time>\n"
            "text Date/Time=12Z 25 DEC 08\n"
            "text Information=grey\n"
            "mode P\n"
            "palette 256 [0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3]\n"
            "black tail False\n"
            "trans None\n"
            "pixels [1, 2, 3, 4, 5, 6]\n");
}

// Checks which text chunks are written and in what order. The image has no date or description
// here, yet both chunks are still expected, with empty text; the domain and the comment follow
// them.
TEST(PngFile, TextChunksInOrderWithDomainAndComment) {
  Oracle o;
  Image img;
  make8(img, 3, 2, {1, 2, 3, 4, 5, 6});
  ZOL::Domain d;
  ASSERT_EQ(d.set(kDomain), 1);
  img.setDomain(d);
  // Uses PngFile directly because the title and the comment are set on the writer, not on the
  // image.
  PngFile png;
  png.setTitle("A title longer than the thirty-nine characters it keeps");
  // The text looks like a description line, but writing must copy it as it is: Information stays
  // empty in the expected output.
  png.setComment("ti=from comment");
  std::string path = o.file("texts.png");
  ASSERT_EQ(png.write(path.c_str(), img), 1);
  // The expected domain is the text the Domain object itself produces, not kDomain, so the test
  // does not depend on how toString formats the numbers.
  ZOL::String text(300);
  d.toString(text);
  EXPECT_EQ(o.run("print('\\n'.join(texts('" + path + "')))\n"),
            "Title=A title longer than the thirty-nine cha\n"
            "Software=ZOL - Skyfold v6.0\n"
            "Creation Time=<time>\n"
            "Date/Time=\n"
            "Information=\n"
            "Plot Domain=" + std::string(text.get()) + "\n"
            "Comment=ti=from comment\n");
}

// Each case writes the same four pixels and checks palette, transparency and pixels in one printed
// line. Pixel values must come out unchanged as indices in all five cases, whatever happens to the
// palette.
TEST(PngFile, PalettesAndTransparency) {
  ZOL_REQUIRE_TOOL("pngcheck");
  Oracle o;
  struct Case {
    int colorType;
    int colours;  // 0: no colour table
    // Transparent index; -1 means none. 300 lies beyond the 256 entries of the palette and must
    // bring a warning in place of a tRNS chunk.
    int trans;
    const char* expected;  // palette size, first four entries, black tail, tRNS, pixels
    const char* why;
  };
  const Case cases[] = {
      {1, 0, 7, "256 [0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3] False trans0=255 trans7=0 n=256 [1, 2, 3, 7]",
       "indexed grey with a transparent index"},
      {1, 4, -1, "256 [255, 0, 0, 0, 127, 0, 0, 0, 255, 51, 102, 153] True None [1, 2, 3, 7]",
       "colour table of four entries: the rest is black"},
      {1, 300, 2, "256 [255, 0, 0, 0, 127, 0, 0, 0, 255, 51, 102, 153] False trans0=255 trans7=255 n=256 [1, 2, 3, 7]",
       "a table of 300 colours writes 256"},
      {2, 0, -1, "256 [0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3] False None [1, 2, 3, 7]",
       "data values without transparency: as indexed grey"},
      {1, 0, 300, "256 [0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3] False None [1, 2, 3, 7]",
       "a transparent index outside the palette is dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    make8(img, 2, 2, {1, 2, 3, 7});
    img.setColorType(c.colorType);
    img.setTransColor(c.trans);
    // Without this step the image has no colour table and the grey ramp is expected. The first
    // four entries are distinct colours, so a swapped channel or a shifted entry would show.
    if (c.colours) {
      img.allocColors(c.colours);
      img.setColor(0, 1, 0, 0);
      // Components are cut to bytes, not rounded: 0.5 * 255 = 127.5 is expected as 127.
      img.setColor(1, 0, 0.5f, 0);
      img.setColor(2, 0, 0, 1);
      img.setColor(3, 0.2f, 0.4f, 0.6f);
      // White from entry 4 on makes the two tables differ: with 300 colours the tail is not black,
      // while with 4 this loop does not run and the black tail must come from the writer.
      for (int i = 4; i < c.colours; i++) img.setColor(i, 1, 1, 1);
    }
    std::string path = o.file("p.png");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(writePng(img, path));
    std::string warned = testing::internal::GetCapturedStderr();
    // Both sides must agree, so this tests two things: the case with index 300 warns, and the
    // other cases write nothing to standard error.
    EXPECT_EQ(warned.empty(), c.trans != 300) << warned;
    int status = -1;
    std::string check = pngcheck(path, &status);
    EXPECT_EQ(status, 0) << check;
    // For a palette image tRNS holds one alpha byte per entry. With transparent index 7 the line
    // shows trans0=255 and trans7=0: entry 7 is clear and entry 0 stays opaque.
    std::string out = o.run(R"(
im = Image.open(')" + path + R"(')
pal = im.getpalette()
tr = [d for t, d in chunks(')" + path + R"(') if t == 'tRNS']
tr = 'trans0=%d trans7=%d n=%d' % (tr[0][0], tr[0][7], len(tr[0])) if tr else None
print(len(pal) // 3, pal[:12], all(v == 0 for v in pal[12:]), tr, list(im.getdata()))
)");
    EXPECT_EQ(out, std::string(c.expected) + "\n");
  }
}

// Data values with a transparent value: the transparent value is palette entry 0 and every other
// pixel still shows its own grey.
TEST(PngFile, DataValuesWithTransparentValue) {
  Oracle o;
  Image img;
  // The transparent value 5 is neither the first pixel nor the smallest value, so moving it to
  // entry 0 forces a real renumbering of the pixels.
  make8(img, 4, 1, {3, 5, 9, 255});
  img.setColorType(2);
  img.setTransColor(5);
  std::string path = o.file("dv.png");
  ASSERT_TRUE(writePng(img, path));
  // Converting to RGBA looks past the index numbers to what a viewer would show. Only the pixel of
  // value 5 has alpha 0, and it keeps its grey of 5.
  EXPECT_EQ(o.run("print(list(Image.open('" + path + "').convert('RGBA').getdata()))\n"),
            "[(3, 3, 3, 255), (5, 5, 5, 0), (9, 9, 9, 255), (255, 255, 255, 255)]\n");
  Image back;
  ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
  // The file keeps palette indices, not the original data values, so the transparent colour reads
  // back as 0 although 5 was set.
  EXPECT_EQ(back.getTransColor(), 0);
  EXPECT_TRUE(back.isPixelTrans(1, 0));
  ZOL::RGB c;
  // The colour is compared instead of the pixel number because the writer may have renumbered the
  // pixel; its grey must still be 9 of 255.
  back.getRGB(2, 0, c);
  EXPECT_FLOAT_EQ(c.red, 9 / 255.0f);
}

// Three memory layouts of the same two pixels must give the same file content and read back as the
// same packed numbers.
TEST(PngFile, TrueColourBytes) {
  ZOL_REQUIRE_TOOL("pngcheck");
  Oracle o;
  struct Case {
    int bits, order;
    const char* why;
  };
  const Case cases[] = {{24, 1, "24-bit rows copied as they are"}, {24, 0, "24-bit, least significant first"},
                        {32, 1, "32-bit pixels"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    img.set(2, 1, c.bits);
    img.setColorType(0);
    // PNG stores red, green, blue in that order. With order 1 a 24-bit row already has its bytes
    // so; with order 0 the low byte, blue, comes first and the writer has to turn each pixel
    // round.
    img.setByteOrder(c.order);
    img.setRedMask(0xFF0000);
    img.setGrnMask(0xFF00);
    img.setBluMask(0xFF);
    img.setTransColor(0xABCDEF);
    // Size, byte order and masks are all set before the pixels are allocated and stored, so
    // setPixel works on the final layout.
    ASSERT_EQ(img.allocData(), 1);
    img.setPixel(0, 0, 0x123456);
    img.setPixel(1, 0, 0xABCDEF);
    std::string path = o.file("rgb.png");
    ASSERT_TRUE(writePng(img, path));
    int status = -1;
    std::string check = pngcheck(path, &status);
    EXPECT_EQ(status, 0) << check;
    // 0x123456 splits into 0x12, 0x34, 0x56, that is 18, 52, 86. For RGB files tRNS holds one
    // sample per channel, hence the triple (171, 205, 239) for 0xABCDEF.
    EXPECT_EQ(o.run("im = Image.open('" + path + "')\nprint(im.mode, list(im.getdata()), im.info.get('transparency'))\n"),
              "RGB [(18, 52, 86), (171, 205, 239)] (171, 205, 239)\n");
    Image back;
    ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
    EXPECT_EQ(back.getColorType(), 0);
    EXPECT_EQ(back.getPixel(0, 0), 0x123456);
    EXPECT_EQ(back.getPixel(1, 0), 0xABCDEF);
    EXPECT_EQ(back.getTransColor(), 0xABCDEF);
    EXPECT_EQ(back.getRedMask(), 0xFF0000u);
  }
}

TEST(PngFile, RoundTripRestoresLabelsDomainAndPixels) {
  Oracle o;
  std::vector<unsigned char> px(3 * 2);
  // Gives 0, 40, 80, 120, 160, 200: all fit in a byte and all differ, so a swapped row or pixel is
  // noticed.
  for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<unsigned char>(40 * i);
  Image img;
  make8(img, 3, 2, px);
  img.setDatim("12Z THU 25 DEC 08");
  img.setInfo("round trip");
  img.allocColors(256);
  // Components half a step above each byte, so that the truncation to bytes is exact.
  for (int i = 0; i < 256; i++) img.setColor(i, (i + 0.5f) / 255.0f, 0, (255 - i + 0.5f) / 255.0f);
  // 80 is the third pixel of row 0, so the transparent index is really used in the image.
  img.setTransColor(80);
  ZOL::Domain d;
  ASSERT_EQ(d.set(kDomain), 1);
  img.setDomain(d);
  std::string path = o.file("rt.png");
  ASSERT_TRUE(writePng(img, path));

  Image back;
  ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
  EXPECT_EQ(back.getWidth(), 3);
  EXPECT_EQ(back.getHeight(), 2);
  EXPECT_STREQ(back.getInfo(), "round trip");
  EXPECT_STREQ(back.getDatim(), "12Z THU 25 DEC 08");
  // The day and hour come from the label's text, which here includes a weekday that the parser has
  // to step over.
  EXPECT_EQ(back.getDate().day, 25);
  EXPECT_EQ(back.getDate().hour, 12);
  // Domains are compared through their text form, in two separate buffers of equal size.
  ZOL::String a(300), b(300);
  d.toString(a);
  back.getDomain().toString(b);
  EXPECT_STREQ(a.get(), b.get());
  EXPECT_EQ(back.getTransColor(), 80);
  EXPECT_FLOAT_EQ(back.getRed(80), -1.0f) << "the transparent entry is marked";
  // The file keeps whole bytes, so the half step added above is gone: 40.5 / 255 was set and 40 /
  // 255 comes back.
  EXPECT_FLOAT_EQ(back.getRed(40), 40 / 255.0f);
  EXPECT_EQ(back.getNumColors(), 256);
  // Rows are compared one at a time and only over their 3 pixel bytes, so padding at the end of a
  // row would not matter.
  for (int y = 0; y < 2; y++) EXPECT_EQ(0, memcmp(back.getRowData(y), px.data() + 3 * y, 3));
}

// Files from another encoder: every layout libpng can bring to one byte per grey or palette pixel
// and three per colour pixel.
TEST(PngFile, ReadsFilesOfOtherEncoders) {
  Oracle o;
  struct Case {
    const char* encode;  // Python call writing the file to P
    int colorType;
    // For greys and palettes these are single bytes; for colour images they are packed numbers,
    // red highest.
    int check[4];  // pixels (0,0), (1,0), (6,3), (8,8)
    int trans;
    const char* why;
  };
  // The size 9 by 9 leaves partly filled last bytes at 1, 2 and 4 bits, and is large enough for
  // all seven Adam7 passes to hold pixels. The expected values follow from each lambda: x * 10 + y
  // at (6,3) is 63, (x * y) % 16 is 18 % 16 = 2, and RGB (6, 3, 3) packs to 0x60303. Full alpha
  // channels are expected to give no transparent colour, so those cases have -1.
  const Case cases[] = {
      {"encode(P, 9, 9, 8, 0, lambda x, y: [x * 10 + y], interlace=1)", 1, {0, 10, 63, 88}, -1,
       "interlaced 8-bit grey"},
      {"encode(P, 9, 9, 8, 3, lambda x, y: [(x + y) % 4], interlace=1, plte=[9] * 12, trns=[255, 255, 0])", 1,
       {0, 1, 1, 0}, 2, "interlaced palette with a transparent entry"},
      {"encode(P, 9, 9, 1, 3, lambda x, y: [(x + y) % 2], plte=[0] * 6)", 1, {0, 1, 1, 0}, -1, "1-bit palette"},
      {"encode(P, 9, 9, 2, 3, lambda x, y: [(x + y) % 4], plte=[0] * 12)", 1, {0, 1, 1, 0}, -1, "2-bit palette"},
      {"encode(P, 9, 9, 4, 3, lambda x, y: [(x * y) % 16], plte=[0] * 48)", 1, {0, 0, 2, 0}, -1, "4-bit palette"},
      {"encode(P, 9, 9, 1, 0, lambda x, y: [(x + y) % 2])", 1, {0, 255, 255, 0}, -1, "1-bit grey scales to 255"},
      {"encode(P, 9, 9, 4, 0, lambda x, y: [x], interlace=1)", 1, {0, 17, 102, 136}, -1,
       "interlaced 4-bit grey scales by 17"},
      {"encode(P, 9, 9, 16, 0, lambda x, y: [x * 256 + 255])", 1, {0, 1, 6, 8}, -1, "16-bit grey keeps its high byte"},
      {"encode(P, 9, 9, 8, 4, lambda x, y: [x, 7])", 1, {0, 1, 6, 8}, -1, "grey with alpha"},
      {"encode(P, 9, 9, 8, 2, lambda x, y: [x, y, 3])", 0, {3, 0x10003, 0x60303, 0x80803}, -1, "RGB"},
      {"encode(P, 9, 9, 8, 6, lambda x, y: [x, y, 3, 128], interlace=1)", 0, {3, 0x10003, 0x60303, 0x80803}, -1,
       "interlaced RGBA"},
      {"encode(P, 9, 9, 16, 2, lambda x, y: [x * 256, y * 256 + 99, 3 * 256])", 0, {3, 0x10003, 0x60303, 0x80803},
       -1, "16-bit RGB keeps the high bytes"},
      {"encode(P, 9, 9, 8, 0, lambda x, y: [x], trns=[0, 6])", 1, {0, 1, 6, 8}, 6, "grey with a transparent level"},
      {"encode(P, 9, 9, 1, 0, lambda x, y: [(x + y) % 2], trns=[0, 1])", 1, {0, 255, 255, 0}, 255,
       "1-bit grey: transparent level 1 scales to 255"},
      {"encode(P, 9, 9, 2, 0, lambda x, y: [(x + y) % 4], trns=[0, 2])", 1, {0, 85, 85, 0}, 170,
       "2-bit grey: transparent level 2 scales by 85"},
      {"encode(P, 9, 9, 4, 0, lambda x, y: [x], trns=[0, 6])", 1, {0, 17, 102, 136}, 102,
       "4-bit grey: transparent level 6 scales by 17"},
      {"encode(P, 9, 9, 8, 3, lambda x, y: [(x + y) % 4], plte=[9] * 12, trns=[255, 0, 0, 255])", 1, {0, 1, 1, 0}, 1,
       "palette with two entries of alpha 0: the first is the transparent colour"},
      {"im = Image.new('RGBA', (9, 9)); im.putdata([(x, y, 3, 200) for y in range(9) for x in range(9)]); im.save(P)",
       0, {3, 0x10003, 0x60303, 0x80803}, -1, "RGBA by PIL"},
      {"im = Image.new('P', (9, 9)); im.putpalette([0] * 48); "
       "im.putdata([(x * y) % 16 for y in range(9) for x in range(9)]); im.save(P, bits=4)",
       1, {0, 0, 2, 0}, -1, "4-bit palette by PIL"},
      {"im = Image.new('I;16', (9, 9)); im.putdata([x * 256 + 255 for y in range(9) for x in range(9)]); im.save(P)",
       1, {0, 1, 6, 8}, -1, "16-bit grey by PIL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = o.file("other.png");
    // P is defined ahead of the snippet so that the table entries need not know the path. The same
    // file is overwritten in each case.
    o.run(std::string("P = '") + path + "'\n" + c.encode + "\n");
    Image img;
    ASSERT_EQ(ImageFile().read(path.c_str(), img), 1);
    EXPECT_EQ(img.getWidth(), 9);
    EXPECT_EQ(img.getHeight(), 9);
    EXPECT_EQ(img.getColorType(), c.colorType);
    EXPECT_EQ(img.getVal(0, 0), c.check[0]);
    EXPECT_EQ(img.getVal(1, 0), c.check[1]);
    EXPECT_EQ(img.getVal(6, 3), c.check[2]);
    EXPECT_EQ(img.getVal(8, 8), c.check[3]);
    // The value is in the scale of the pixels as read, not as stored: 4-bit level 6 becomes 6 * 17
    // = 102, and for palettes it is the index of the entry with alpha 0.
    EXPECT_EQ(img.getTransColor(), c.trans);
  }
}

// A tRNS sample beyond what the bit depth holds matches no pixel: libpng warns of it, and the image
// gets no transparent colour rather than one no pixel can have (1-bit grey 255 once gave 65025).
// 16-bit samples always fit; the rest keep their level in the 8-bit scale the pixels come in.
TEST(PngFile, TransparentSampleBeyondTheBitDepth) {
  Oracle o;
  struct Case {
    const char* encode;  // Python call writing the file to P
    int trans;
    const char* why;
  };
  // The trns bytes form 16-bit samples, high byte first: [1, 0] is 256, one more than 8 bits hold,
  // and [0x12, 0x34] is 0x1234, of which 0x12 is kept. Most depths have a sample just outside the
  // range next to the largest one inside it. For RGB one sample out of range is enough to lose the
  // transparent colour, as with blue [1, 3] = 259.
  const Case cases[] = {
      {"encode(P, 3, 1, 1, 0, lambda x, y: [x % 2], trns=[0, 255])", -1, "1-bit grey, level 255"},
      {"encode(P, 3, 1, 1, 0, lambda x, y: [x % 2], trns=[0, 1])", 255, "1-bit grey, level 1"},
      {"encode(P, 3, 1, 2, 0, lambda x, y: [x], trns=[0, 4])", -1, "2-bit grey, level 4"},
      {"encode(P, 3, 1, 2, 0, lambda x, y: [x], trns=[0, 3])", 255, "2-bit grey, level 3"},
      {"encode(P, 3, 1, 4, 0, lambda x, y: [x], trns=[0, 16])", -1, "4-bit grey, level 16"},
      {"encode(P, 3, 1, 4, 0, lambda x, y: [x], trns=[0, 15])", 255, "4-bit grey, level 15"},
      {"encode(P, 3, 1, 8, 0, lambda x, y: [x], trns=[1, 0])", -1, "8-bit grey, level 256"},
      {"encode(P, 3, 1, 8, 0, lambda x, y: [x], trns=[0, 255])", 255, "8-bit grey, level 255"},
      {"encode(P, 3, 1, 16, 0, lambda x, y: [x], trns=[255, 255])", 255, "16-bit grey, level 65535"},
      {"encode(P, 3, 1, 16, 0, lambda x, y: [x], trns=[0x12, 0x34])", 0x12, "16-bit grey keeps the high octet"},
      {"encode(P, 3, 1, 8, 2, lambda x, y: [x, 0, 0], trns=[1, 0, 0, 2, 0, 3])", -1, "8-bit RGB, red 256"},
      {"encode(P, 3, 1, 8, 2, lambda x, y: [x, 0, 0], trns=[0, 1, 0, 2, 1, 3])", -1, "8-bit RGB, blue 259"},
      {"encode(P, 3, 1, 8, 2, lambda x, y: [x, 0, 0], trns=[0, 1, 0, 2, 0, 3])", 0x010203, "8-bit RGB in range"},
      {"encode(P, 3, 1, 16, 2, lambda x, y: [x, 0, 0], trns=[255, 255, 0, 2, 0x12, 3])", 0xff0012,
       "16-bit RGB keeps the high octets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = o.file("trns.png");
    o.run(std::string("P = '") + path + "'\n" + c.encode + "\n");
    Image img;
    testing::internal::CaptureStderr();
    ASSERT_EQ(ImageFile().read(path.c_str(), img), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(img.getTransColor(), c.trans);
    // The test goes both ways: a case expecting -1 must bring the warning, and a case with a
    // transparent colour must not.
    EXPECT_EQ(err.find("tRNS chunk has out-of-range samples") != std::string::npos, c.trans == -1)
        << "libpng warns exactly of the samples beyond the bit depth: " << err;
  }
}

TEST(PngFile, CommentLinesAndForeignDomainSize) {
  Oracle o;
  std::string path = o.file("c.png");
  // A comment with description, date and a domain whose grid size differs from the pixels.
  o.run("encode('" + path + "', 4, 3, 8, 0, lambda x, y: [x], text=b'Comment\\0ti=described\\ndt=06Z 15 JAN 09\\n"
        "pd=lamb:25:-95:25:25:,38.5,-98,700,500,0.08,0.08')\n");
  Image img;
  ASSERT_EQ(ImageFile().read(path.c_str(), img), 1);
  // The description and date come from the ti= and dt= lines of the comment, since this file has
  // no Information or Date/Time chunk.
  EXPECT_STREQ(img.getInfo(), "described");
  EXPECT_STREQ(img.getDatim(), "06Z 15 JAN 09");
  // The label has a two-digit year; 09 is taken as 2009.
  EXPECT_EQ(img.getDate().year, 2009);
  EXPECT_EQ(img.getDomainProj(), 4);
  EXPECT_EQ(img.getWidth(), 4) << "the size is the pixels' own";
  EXPECT_EQ(img.getHeight(), 3);
  // The domain's 700 by 500 grid gives way to the pixel size, so image and domain agree again
  // after reading.
  EXPECT_EQ(img.getDomain().getNx(), 4);
  EXPECT_EQ(img.getPixel(3, 2), 3);
}

TEST(PngFile, UnreadableFiles) {
  Oracle o;
  Image good;
  make8(good, 40, 30, std::vector<unsigned char>(1200, 9));
  std::string goodPath = o.file("good.png");
  ASSERT_TRUE(writePng(good, goodPath));
  // The broken files are cut from a file that was written successfully, so the cut is the only
  // thing wrong with them.
  std::string bytes = ZOLTest::readFile(goodPath);
  struct Case {
    std::string path;
    std::string contents;  // empty: the file is already there
    const char* warning;   // on standard error, followed by the file's name; nothing on standard output
    const char* why;
  };
  // The two messages separate two stages: bytes that fail the signature check are not a PNG file,
  // while the 8 bytes of a full signature pass it and fail only when the chunks are read.
  const Case cases[] = {
      {o.file("text.png"), "GIF89a not a png at all", "Not a PNG file: ", "other bytes"},
      {o.file("cut.png"), bytes.substr(0, bytes.size() / 2), "Unable to read PNG file: ", "cut in the middle"},
      {o.file("sig.png"), bytes.substr(0, 8), "Unable to read PNG file: ", "signature only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::writeFile(c.path, c.contents);
    Image img;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PngFile png;
    // Opening is expected to succeed in all three cases; the failure belongs to read(), which
    // returns 0.
    ASSERT_EQ(png.open(c.path.c_str(), FileAttr::READ), 1);
    EXPECT_EQ(png.read(img), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.warning + c.path + "\n"), std::string::npos) << err;
  }
}

TEST(PngFile, AbsurdHeaderSizeIsRefusedBeforeAllocation) {
  Oracle o;
  std::string path = o.file("huge.png");
  // A valid IHDR of 60000 x 60000 with a one-row image stream: libpng accepts the header.
  o.run(R"(
import struct, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
open(')" + path + R"(', 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 60000, 60000, 8, 0, 0, 0, 0))
    + chunk(b'IDAT', zlib.compress(b'\0' * 60001)) + chunk(b'IEND', b''))
)");
  // One byte per pixel would need 60000 * 60000 = 3.6 billion bytes, more than a signed 32-bit int
  // can count. The read must fail with a message and leave the image without valid data.
  Image img;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ImageFile().read(path.c_str(), img), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(img.validData());
}

// A chunk length is not believed before its bytes are there: a text chunk that claims 1.5 GB in a
// file of a few hundred bytes makes libpng ask for a buffer that size, which the reader refuses.
TEST(PngFile, ChunkLengthBeyondTheFileBuysNoMemory) {
  Oracle o;
  std::string path = o.file("longtext.png");
  // The snippet defines chunk itself because the one in kOracle is local to encode. The false tEXt
  // chunk is put together by hand, since chunk would always write the true length; only 9 bytes of
  // text follow it. The 15 zero bytes are three rows of one filter byte and 4 pixels, so the image
  // data itself is complete.
  o.run(R"(
import struct, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
text = struct.pack('>I', 1560281111) + b'tEXt' + b'Title\0ZOL'
open(')" + path + R"(', 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 3, 8, 0, 0, 0, 0))
    + text + chunk(b'IDAT', zlib.compress(b'\0' * 15)) + chunk(b'IEND', b''))
)");
  Image img;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ImageFile().read(path.c_str(), img), 0);
  std::string err = testing::internal::GetCapturedStderr();
  // This is libpng's own message when its allocation request is turned down, which shows that the
  // read stopped at the text chunk and not for some other reason.
  EXPECT_NE(err.find("insufficient memory to read chunk"), std::string::npos) << err;
}

TEST(PngFile, WritesThatCannotSucceed) {
  Oracle o;
  std::string path = o.file("keep.png");
  // The known contents act as a marker: a write that fails must leave an existing file as it was.
  ZOLTest::writeFile(path, "previous");
  Image noPixels;
  // Has a size but no allocated pixels.
  noPixels.set(3, 2, 8);
  Image deep;
  make8(deep, 3, 2, {1, 2, 3, 4, 5, 6});
  // Raises the depth after 8-bit rows were allocated, so the header and the pixel storage no
  // longer match.
  deep.setDepth(16);
  for (Image* img : {&noPixels, &deep}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writePng(*img, path));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ZOLTest::readFile(path), "previous");
  }
  // Rows whose bytes cannot hold the image's width: nothing may be read beyond them.
  struct Short {
    int depth, bytesLine;
    const char* message;
  };
  // The bytes needed are width * depth / 8, rounded up: 10 pixels take 10 bytes at 8 bits, 5 at 4
  // bits and 2 at 1 bit. Each refused row is one byte short, and the last two entries are the
  // exact fit.
  const Short shorts[] = {
      {8, 9, "Image rows of 9 bytes are too short for 10 pixels\n"},
      {4, 4, "Image rows of 4 bytes are too short for 10 pixels\n"},
      {1, 1, "Image rows of 1 bytes are too short for 10 pixels\n"},
      {4, 5, nullptr},  // 10 pixels of 4 bits fill 5 bytes exactly
      {1, 2, nullptr},
  };
  for (const Short& c : shorts) {
    SCOPED_TRACE(c.depth);
    Image narrow;
    narrow.set(10, 2, c.depth);
    narrow.setColorType(1);
    // Set after set() and before allocData(), so the chosen row length is in place when the pixels
    // are allocated.
    narrow.setBytesLine(c.bytesLine);
    ASSERT_EQ(narrow.allocData(), 1);
    // A null message marks rows that fit. Their file is removed at once, or it would appear in the
    // directory listing at the end of the test.
    if (!c.message) {
      EXPECT_TRUE(writePng(narrow, o.file("fits.png")));
      std::remove(o.file("fits.png").c_str());
      continue;
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writePng(narrow, path));
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this checks that the captured text
    // begins with the message.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    EXPECT_EQ(ZOLTest::readFile(path), "previous");
  }
  Image good;
  make8(good, 64, 64, std::vector<unsigned char>(64 * 64, 3));
  testing::internal::CaptureStderr();
  // On Linux /dev/full can be opened, but writes to it fail as on a full disk, so this reaches
  // errors that come up only while data is being written out.
  EXPECT_FALSE(writePng(good, "/dev/full"));
  testing::internal::GetCapturedStderr();
  // No open() came before, so write() has no file and must return 0.
  PngFile closed;
  EXPECT_EQ(closed.write(good), 0);
  // The listing includes hidden files, so a temporary file left by a failed write would show up
  // here. Names containing py are filtered out, which leaves keep.png as the only file allowed.
  EXPECT_EQ(ZOLTest::runCapture("ls -A " + o.path() + " | grep -v py"), "keep.png\n");
}
