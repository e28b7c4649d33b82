// GIF files: written files decoded by giflib's tools and by Python's PIL pixel for pixel, the block
// layout checked by an independent parser, GIFs made by PIL and by a test encoder (interlaced,
// comments over several sub-blocks, transparency, local colour tables, a deferred clear) read back,
// and hostile GIFs refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/FileAttr.h"
#include "base/FileTool.h"
#include "geo/Domain.h"
#include "image/GifFile.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "image/SatFile.h"
#include "support/TestSupport.h"

using ZOL::FileAttr;
using ZOL::GifFile;
using ZOL::Image;
using ZOL::ImageFile;
using ZOL::SatFile;

namespace {

// Independent GIF tools in Python: a block lister, a plain LZW decoder and encoder (with an optional
// deferred clear: a full table is kept instead of being cleared), a GIF builder for files with any
// code size, descriptor, colour tables, extensions or raw codes, and a summary by PIL.
const char* kOracle = R"PY(
import struct, sys
from PIL import Image

def subblocks(d, pos):
    subs = []
    while True:
        n = d[pos]; pos += 1
        if n == 0: return subs, pos
        subs.append(d[pos:pos + n]); pos += n

def lzw_decode(data, cs):
    clear, end = 1 << cs, (1 << cs) + 1
    bits = int.from_bytes(data, 'little'); nbits = len(data) * 8; pos = 0
    width = cs + 1; table = None; prev = None; codes = []; out = []
    def reset():
        return [[i] for i in range(clear)] + [None, None]
    table = reset()
    while pos + width <= nbits:
        c = (bits >> pos) & ((1 << width) - 1); pos += width; codes.append(c)
        if c == clear:
            table = reset(); width = cs + 1; prev = None; continue
        if c == end: break
        if prev is None:
            s = table[c]
        elif c < len(table):
            s = table[c]
            if len(table) < 4096: table.append(prev + s[:1])
        else:
            s = prev + prev[:1]
            table.append(s)
        out += s; prev = s
        if len(table) == (1 << width) and width < 12: width += 1
    return codes, out

def pack(codes):
    acc = 0; n = 0
    for c, w in codes:
        acc |= c << n; n += w
    return acc.to_bytes((n + 7) // 8, 'little')

def lzw_encode(pixels, cs, deferred=False):
    clear, end = 1 << cs, (1 << cs) + 1
    out = []; width = cs + 1
    def reset():
        return {(i,): i for i in range(clear)}
    table = reset(); nxt = end + 1
    out.append((clear, width))
    cur = (pixels[0],)
    for p in pixels[1:]:
        s = cur + (p,)
        if s in table: cur = s; continue
        out.append((table[cur], width))
        if nxt < 4096:
            table[s] = nxt; nxt += 1
            if nxt > (1 << width) and width < 12: width += 1
        elif not deferred:
            out.append((clear, width)); table = reset(); nxt = end + 1; width = cs + 1
        cur = (p,)
    out.append((table[cur], width))
    if nxt == (1 << width) and width < 12: width += 1
    out.append((end, width))
    return pack(out)

def chunked(data):
    out = b''
    for i in range(0, len(data), 255): out += bytes([len(data[i:i + 255])]) + data[i:i + 255]
    return out + b'\0'

def build(path, w, h, pixels=None, palette=None, cs=None, interlace=False, local=None, gce=None,
          comments=(), screen=None, raw=None, data=None, tail=b'\x3b', left=0, top=0, bg=0):
    sw, sh = screen if screen else (w, h)
    out = b'GIF89a'
    if palette:
        n = 1
        while (2 << (n - 1)) < len(palette) // 3: n += 1
        out += struct.pack('<HHBBB', sw, sh, 0x80 | ((n - 1) << 4) | (n - 1), bg, 0)
        out += bytes(palette) + b'\0' * (3 * (2 << (n - 1)) - len(palette))
    else:
        out += struct.pack('<HHBBB', sw, sh, 0, bg, 0)
    for c in comments: out += b'\x21\xfe' + chunked(c)
    if gce is not None: out += b'\x21\xf9\x04' + bytes([gce[0]]) + b'\x0a\x00' + bytes([gce[1]]) + b'\0'
    packed = 0x40 if interlace else 0
    lt = b''
    if local:
        n = 1
        while (2 << (n - 1)) < len(local) // 3: n += 1
        packed |= 0x80 | (n - 1)
        lt = bytes(local) + b'\0' * (3 * (2 << (n - 1)) - len(local))
    out += b'\x2c' + struct.pack('<HHHHB', left, top, w, h, packed) + lt
    if cs is None: cs = 8
    if data is None:
        if raw is not None:
            data = pack(raw)
        else:
            order = list(range(h))
            if interlace: order = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
            data = lzw_encode([pixels[y * w + x] for y in order for x in range(w)], max(cs, 2))
    out += bytes([cs]) + chunked(data) + tail
    open(path, 'wb').write(out)

def layout(path):
    d = open(path, 'rb').read()
    w, h, packed, bg, asp = struct.unpack('<HHBBB', d[6:13])
    print('header %s %d %d %02X %d %d' % (d[:6].decode(), w, h, packed, bg, asp))
    pos = 13
    if packed & 0x80:
        n = 2 << (packed & 7)
        print('table', list(d[pos:pos + 3 * n])); pos += 3 * n
    while pos < len(d):
        b = d[pos]; pos += 1
        if b == 0x3b:
            print('trailer', len(d) - pos); break
        if b == 0x21:
            label = d[pos]; subs, pos = subblocks(d, pos + 1)
            if label == 0xfe: print('comment', ' '.join('%d:%s' % (len(s), s.decode('latin-1')) for s in subs))
            else: print('ext %02x' % label, ' '.join(s.hex() for s in subs))
        elif b == 0x2c:
            x, y, iw, ih, ip = struct.unpack('<HHHHB', d[pos:pos + 9]); pos += 9
            if ip & 0x80: pos += 3 * (2 << (ip & 7))
            cs = d[pos]; subs, pos = subblocks(d, pos + 1)
            print('image %d %d %d %d %02x code %d blocks %s' % (x, y, iw, ih, ip, cs, ','.join(str(len(s)) for s in subs)))
            codes, pixels = lzw_decode(b''.join(subs), cs)
            print('codes', codes[:12] if len(codes) > 12 else codes)
            print('pixels', pixels if len(pixels) <= 64 else len(pixels))
        else:
            print('stray %02x' % b)

def summary(path):
    im = Image.open(path)
    print('size', *im.size, 'mode', im.mode)
    print('trans', im.info.get('transparency'))
    print('comment', im.info.get('comment'))
    if im.mode == 'P':
        pal = im.getpalette()
        print('palette', len(pal) // 3, pal[:12])
    print('pixels', list(im.getdata()))

def screen_pixels(path, sw, sh):
    im = Image.open(path)
    print(','.join(str(v) for v in im.crop((0, 0, sw, sh)).getdata()))

def rgb(path):
    im = Image.open(path).convert('RGB')
    sys.stdout.write(im.tobytes().hex() + '\n')
)PY";

// Each method sends the script one line calling a function of kOracle and hands back what run()
// returns, normally the printed text. The path goes into a Python literal between single quotes,
// so a path holding a quote or a backslash would change the script. Printed text ends with a
// newline, which is why the helpers below add "\n" to the strings they compare with it.
class Oracle : public ZOLTest::PythonOracle {
public:
  Oracle() : PythonOracle("giforacle", kOracle) {}
  // The lines come in the order of the blocks in the file, so a searched string that spans several
  // lines also checks that nothing stands between those blocks.
  std::string layout(const std::string& path) { return run("layout('" + path + "')\n"); }
  std::string summary(const std::string& path) { return run("summary('" + path + "')\n"); }
  // The RGB bytes, in hexadecimal, that PIL and giflib's gif2rgb decode the file to.
  std::string pilRGB(const std::string& path) { return run("rgb('" + path + "')\n"); }
  // PIL's colour indexes of the screen's rectangle (PIL widens its canvas for an image past it).
  std::string pilScreen(const std::string& path, int w, int h) {
    // The crop starts at the top left corner and the values are joined by commas without spaces,
    // the form pixelsOf() gives, apart from the final newline.
    return run("screen_pixels('" + path + "', " + std::to_string(w) + ", " + std::to_string(h) + ")\n");
  }
};

// Lower-case digits, because the result is compared with the output of Python's bytes.hex().
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  // The bytes must be taken as unsigned: with a signed char a byte from 0x80 up would be negative,
  // and c >> 4 would index before the digits. 0xC8 gives 12 and 8, so "c8".
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// With -1 gif2rgb writes one file of red, green and blue bytes in turn, so the hexadecimal text of
// that file plus a newline has the form of pilRGB() and expectedRGB() and can be compared
// directly.
std::string giflibRGB(const std::string& path, const std::string& out) {
  // Starts at a failure value, so a status that is never filled in does not pass as success.
  int status = -1;
  std::string msg = ZOLTest::runCapture("gif2rgb -1 -o '" + out + "' '" + path + "' 2>&1", &status);
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning void.
  // After a failure the output file is still read, and the comparison in the caller then normally
  // fails too.
  EXPECT_EQ(status, 0) << msg;
  return hex(ZOLTest::readFile(out)) + "\n";
}

// The RGB bytes the image's pixels stand for through its colour table (grey levels without one).
std::string expectedRGB(Image& img) {
  std::string s;
  for (int y = 0; y < img.getHeight(); y++)
    for (int x = 0; x < img.getWidth(); x++) {
      int v = img.getVal(x, y);
      // Without a table the index itself is the grey level, repeated for red, green and blue:
      // index 10 becomes 0a0a0a.
      if (!img.hasColors()) {
        s.append(3, char(v));
      } else if (v < img.getNumColors()) {
        // The product is cut to an integer, not rounded, so a level may land one below its nominal
        // value. The tests compare bytes exactly, so this conversion has to give the byte that the
        // writer stores for the same colour.
        s += char(int(img.getRed(v) * 255));
        s += char(int(img.getGrn(v) * 255));
        s += char(int(img.getBlu(v) * 255));
      } else {
        // An index past the table counts as black. The 3-colour case with pixels 9 and 200 relies
        // on this: the written table has to be long enough for those pixels and filled up with
        // black.
        s.append(3, '\0');
      }
    }
  return hex(s) + "\n";
}

// Makes an 8-bit indexed image, with ncolours of 0 leaving it without a table. The image is
// started over by init(), so a test can pass the same object again with another size.
void indexed(Image& img, int w, int h, const std::vector<int>& px, int ncolours) {
  img.init();
  img.set(w, h, 8);
  // A failure here returns from this helper only, and the calling test goes on with an image that
  // has no pixels.
  ASSERT_EQ(img.allocData(), 1);
  // The pixel list is laid out row by row and repeated until the image is full, so it may be
  // shorter or longer than w * h but must not be empty, as its size is the divisor. With 8 values
  // in a 5 x 4 image, pixel 8 at column 3 of row 1 gets value 0 of the list again.
  for (int i = 0; i < w * h; i++) img.setPixel(i % w, i / w, px[size_t(i) % px.size()]);
  if (ncolours > 0) {
    img.allocColors(ncolours);
    // Neighbouring entries get clearly different colours, so a shifted index shows up in the
    // decoded picture. Entry 1 is 37, 91 and 254 of 255, the numbers that the block layout test
    // expects in the file.
    for (int k = 0; k < ncolours; k++) img.setColor(k, (k * 37 % 256) / 255.0f, (k * 91 % 256) / 255.0f, (255 - k) / 255.0f);
  }
}

// Returns 0 both when the file cannot be opened and when the image is refused, so a test that
// needs to tell them apart looks at the message. The GifFile goes out of scope on return, and the
// callers read the finished file straight afterwards.
int writeGif(Image& img, const std::string& path, int interlace = 0) {
  GifFile g;
  if (!g.open(path.c_str(), FileAttr::WRITE)) return 0;
  // Has to come before write(), which lays out the rows in one go.
  g.setInterlace(interlace);
  return g.write(img);
}

// Uses a new GifFile for each call, so no state of the reader carries over from one file to the
// next. The Image is the caller's, and several tests pass one that still holds the previous
// picture, which a read must replace entirely.
int readGif(const std::string& path, Image& img) {
  GifFile g;
  if (!g.open(path.c_str(), FileAttr::READ)) return 0;
  return g.read(img);
}

// Lists the colour indexes, not the colours, row by row from the top. Two indexes can have the
// same colour, so this is a stricter check than comparing RGB bytes.
std::string pixelsOf(Image& img) {
  std::string s;
  for (int y = 0; y < img.getHeight(); y++)
    for (int x = 0; x < img.getWidth(); x++) s += (s.empty() ? "" : ",") + std::to_string(img.getVal(x, y));
  return s;
}

// This domain has a grid of 3 x 2 points, so the tests that expect it to be kept use an image of 3
// x 2.
const char* kDomain = "lamb:25:-95:25:25:,38.5,-98,3,2,0.08,0.08";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing, decoded by giflib and PIL

TEST(GifWrite, DecodedByGiflibAndPilPixelForPixel) {
  ZOL_REQUIRE_TOOL("gif2rgb");
  Oracle o;
  std::vector<int> ramp;
  // One value for each of the 391 pixels. They run from 0 to 250, and the term i / 23 shifts the
  // pattern from row to row, so swapped or repeated rows cannot go unnoticed: column 0 holds 0 in
  // row 0 and 162 in row 1.
  for (int i = 0; i < 23 * 17; i++) ramp.push_back((i * 7 + i / 23) % 251);
  struct Case {
    int colours;  // 0: indexed without a colour table
    std::vector<int> pixels;
    int trans;
    int interlace;
    const char* why;
  };
  // The number of table entries follows from the highest pixel as well as from the colour count.
  // With 4 colours and a pixel of 4, a 4-entry table would mean code size 2, where 4 is the clear
  // code, so the table has to double to 8 entries and the code size rise to 3.
  const Case cases[] = {
      {0, ramp, -1, 0, "grey: no colour table, written as 256 grey levels"},
      {0, ramp, -1, 1, "grey, interlaced"},
      {40, {0, 1, 2, 3, 39, 38, 5, 5, 5, 5, 5, 5, 5, 0}, -1, 0, "palette of 40 colours"},
      {4, {0, 1, 2, 3, 3, 3, 2, 1}, 2, 0, "palette with a transparent colour"},
      {4, {0, 1, 2, 3, 3, 3, 2, 1}, 0, 0, "transparent colour 0 is a colour index like any other"},
      {4, {0, 1, 4, 3, 2, 4, 4, 0}, -1, 0, "4 colours and a pixel of 4: 8 entries, or the pixel is the clear code"},
      {3, {0, 1, 2, 9, 200, 2, 1}, -1, 0, "pixels beyond the colour count"},
      {300, ramp, -1, 1, "a table of 300 entries is cut to 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    indexed(img, 23, 17, c.pixels, c.colours);
    img.setTransColor(c.trans);
    std::string path = o.file("w.gif");
    ASSERT_EQ(writeGif(img, path, c.interlace), 1);
    // Worked out from the image in memory, not from the file, so giflib and PIL are each checked
    // against the source, and an error shared by this library's writer and reader cannot hide.
    std::string want = expectedRGB(img);
    EXPECT_EQ(giflibRGB(path, o.file("w.rgb")), want);
    EXPECT_EQ(o.pilRGB(path), want);
    std::string s = o.summary(path);
    // A colour of -1 stands for no transparency, in which case PIL must report None. Colour 0 has
    // to appear as 0, so the writer may not treat it as unset.
    EXPECT_NE(s.find("trans " + (c.trans < 0 ? std::string("None") : std::to_string(c.trans))), std::string::npos) << s;
    Image back;
    ASSERT_EQ(readGif(path, back), 1);
    // Compares indexes, which must survive unchanged even where the table was extended or cut.
    EXPECT_EQ(pixelsOf(back), pixelsOf(img));
    EXPECT_EQ(back.getTransColor(), c.trans);
  }
}

TEST(GifWrite, TrueColourAndDataValuesThroughTheIndexedCopy) {
  ZOL_REQUIRE_TOOL("gif2rgb");
  Oracle o;
  Image tc;
  tc.set(4, 2, 24);
  tc.setColorType(0);
  // The masks put red in the top byte of a 24-bit pixel, so the value 0x123456 is red 12, green 34
  // and blue 56, and the expected text below reads like the list of colours.
  tc.setRedMask(0xFF0000);
  tc.setGrnMask(0xFF00);
  tc.setBluMask(0xFF);
  ASSERT_EQ(tc.allocData(), 1);
  // Six different colours, two of them used twice, in two rows of four. The repeated ones must
  // come back equal after the pixels have been turned into indexes.
  const int colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x123456, 0xFFFFFF, 0x000000, 0x123456};
  for (int i = 0; i < 8; i++) tc.setPixel(i % 4, i / 4, colours[i]);
  std::string path = o.file("tc.gif");
  ASSERT_EQ(writeGif(tc, path), 1);
  EXPECT_EQ(giflibRGB(path, o.file("tc.rgb")), "ff000000ff000000ffff0000123456ffffff000000123456\n");

  Image data;
  data.set(3, 1, 8);
  // This colour type marks the pixels as data values and not as colours. The values 10 and 200 are
  // expected as greys 0a and c8; only the decoded colours are checked, as the indexes in the file
  // may be others.
  data.setColorType(2);
  ASSERT_EQ(data.allocData(), 1);
  data.setPixel(0, 0, 10);
  data.setPixel(1, 0, 200);
  data.setPixel(2, 0, 10);
  ASSERT_EQ(writeGif(data, path), 1);
  EXPECT_EQ(o.pilRGB(path), "0a0a0ac8c8c80a0a0a\n") << "data values keep their picture as greys";
}

TEST(GifWrite, BlockLayout) {
  Oracle o;
  struct Case {
    int colours;
    std::vector<int> pixels;
    int w, h;
    const char* expected;  // lines of the layout that must appear
    const char* why;
  };
  // In the header's packed byte 0x80 says that a table follows, and its low three bits n give 2 <<
  // n entries: 80 means 2, A2 means 8 and F7 means 256. The table size is a power of two, so 200
  // colours take 256 entries. The LZW code size never goes below 2, even for a 2-entry table.
  const Case cases[] = {
      {2, {0, 1}, 2, 1, "header GIF89a 2 1 80 0 0\ntable [0, 0, 255, 37, 91, 254]\n", "2 colours: 2 entries"},
      {2, {0, 1}, 2, 1, "image 0 0 2 1 00 code 2 blocks", "LZW minimum code size 2"},
      {1, {0}, 1, 1, "header GIF89a 1 1 80 0 0\ntable [0, 0, 255, 0, 0, 0]\n", "1 colour: a 2-entry table, black second"},
      {1, {0}, 1, 1, "codes [4, 0, 5]\npixels [0]\ntrailer 0\n", "1 x 1: clear, pixel, end, then 0x00 0x3B"},
      {200, {0, 199}, 2, 1, "header GIF89a 2 1 F7 0 0\n", "200 colours: 256 entries"},
      {200, {0, 199}, 2, 1, "code 8 blocks", "code size 8"},
      {2, {1, 2, 0, 5}, 2, 2, "header GIF89a 2 2 A2 0 0\n", "pixels up to 5 need 8 entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    indexed(img, c.w, c.h, c.pixels, c.colours);
    std::string path = o.file("l.gif");
    ASSERT_EQ(writeGif(img, path), 1);
    std::string l = o.layout(path);
    // Only the listed part has to appear. A line that differs elsewhere passes, which is why one
    // image can be split over two rows of the table, one for its header and one for its image
    // data.
    EXPECT_NE(l.find(c.expected), std::string::npos) << l;
  }

  Image img;
  indexed(img, 2, 1, {0, 1}, 2);
  // The description is written as a comment with the key "ti=", so "abc" makes a sub-block of 6
  // bytes.
  img.setInfo("abc");
  // An index beyond the 2-colour table, which is to be written as it stands.
  img.setTransColor(5);
  std::string path = o.file("t.gif");
  ASSERT_EQ(writeGif(img, path), 1);
  std::string l = o.layout(path);
  // The comment and then the graphic control extension must come directly before the image. Its
  // four bytes are the transparency flag 01, the delay 0A 00 with the low byte first, and the
  // index 05.
  EXPECT_NE(l.find("comment 6:ti=abc\next f9 010a0005\nimage"), std::string::npos) << l;
  // Checks the bytes that the layout does not print: the size byte 04 and the closing zero. The
  // length 8 is given because the text holds zero bytes, at which a plain literal would end.
  EXPECT_NE(ZOLTest::readFile(path).find(std::string("\x21\xF9\x04\x01\x0A\x00\x05\x00", 8)), std::string::npos);
  // giftext is a second opinion only: where it is missing the test still stands on the layout.
  if (ZOLTest::haveTool("giftext")) {
    std::string t = ZOLTest::runCapture("giftext '" + path + "' 2>&1");
    EXPECT_NE(t.find("Transparency on: yes"), std::string::npos) << t;
    EXPECT_NE(t.find("Transparent Index: 5"), std::string::npos) << t;
    EXPECT_NE(t.find("Image is Non Interlaced."), std::string::npos) << t;
    EXPECT_NE(t.find("GIF file terminated normally."), std::string::npos) << t;
  }

  // Interlaced 1 x 10: rows stored 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  indexed(img, 1, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 16);
  // Each row holds its own number, so the stored pixels spell out the order of the rows. The four
  // passes take rows 0 and 8, then 4, then 2 and 6, then the odd ones.
  ASSERT_EQ(writeGif(img, path, 1), 1);
  l = o.layout(path);
  // The 40 is the interlace bit alone: no local colour table is written. Sixteen colours give code
  // size 4.
  EXPECT_NE(l.find("image 0 0 1 10 40 code 4"), std::string::npos) << l;
  EXPECT_NE(l.find("pixels [0, 8, 4, 2, 6, 1, 3, 5, 7, 9]"), std::string::npos) << l;
  if (ZOLTest::haveTool("giftext")) {
    std::string t = ZOLTest::runCapture("giftext '" + path + "' 2>&1");
    EXPECT_NE(t.find("Image is Interlaced."), std::string::npos) << t;
    EXPECT_NE(t.find("GIF file terminated normally."), std::string::npos) << t;
  }
  Image back;
  ASSERT_EQ(readGif(path, back), 1);
  // The reader has to put the rows back in their places, so the picture comes out from top to
  // bottom again.
  EXPECT_EQ(pixelsOf(back), "0,1,2,3,4,5,6,7,8,9");
}

TEST(GifWrite, LongStreamsFillTheTableAndFullSubBlocks) {
  ZOL_REQUIRE_TOOL("gif2rgb");
  Oracle o;
  // Pseudo-random pixels over 256 colours fill the 4096-entry table several times: the writer
  // clears it and goes on; every sub-block but the last holds 254 bytes.
  Image img;
  std::vector<int> px;
  unsigned r = 12345;
  for (int i = 0; i < 200 * 150; i++) {
    // A small generator of its own gives the same pixels on every machine and in every run.
    // Unsigned arithmetic wraps by definition, and the upper bits are used because the low bits of
    // such a generator repeat after a short period.
    r = r * 1103515245u + 12345u;
    px.push_back(int((r >> 16) % 256));
  }
  indexed(img, 200, 150, px, 256);
  std::string path = o.file("big.gif");
  ASSERT_EQ(writeGif(img, path), 1);
  EXPECT_EQ(giflibRGB(path, o.file("big.rgb")), expectedRGB(img));
  std::string l = o.layout(path);
  // Only the start of the block list is checked, so the number of blocks may change with the
  // encoder without failing the test.
  EXPECT_NE(l.find("blocks 254,254,254"), std::string::npos) << l.substr(0, 300);
  Image back;
  ASSERT_EQ(readGif(path, back), 1);
  EXPECT_EQ(pixelsOf(back), pixelsOf(img));

  // Sizes whose LZW data ends right at a sub-block boundary, and just past it.
  for (int w = 1; w < 400; w += 7) {
    indexed(img, w, 3, px, 256);
    ASSERT_EQ(writeGif(img, path), 1);
    // Stops at the first width that fails and names it. The same file name and both images are
    // used again, so data left over from the wider or narrower image before would show up here.
    ASSERT_EQ(readGif(path, back), 1) << w;
    ASSERT_EQ(pixelsOf(back), pixelsOf(img)) << w;
  }
}

TEST(GifWrite, RoundTripKeepsColoursDescriptionDomainAndTransparency) {
  Oracle o;
  Image img;
  indexed(img, 3, 2, {0, 1, 2, 3, 4, 5}, 6);
  ZOL::Domain d;
  ASSERT_EQ(d.set(kDomain), 1);
  img.setDomain(d);
  img.setInfo("GOES-16 IR, band 13!");
  img.setTransColor(4);
  std::string path = o.file("rt.gif");
  ASSERT_EQ(writeGif(img, path), 1);
  Image back;
  ASSERT_EQ(readGif(path, back), 1);
  EXPECT_EQ(pixelsOf(back), "0,1,2,3,4,5");
  EXPECT_STREQ(back.getInfo(), "GOES-16 IR, band 13!");
  EXPECT_EQ(back.getTransColor(), 4);
  // Six colours are filled up to the next power of two, so the image read back has two entries
  // more than the one written. The loop below therefore compares the first six only.
  ASSERT_EQ(back.getNumColors(), 8);
  for (int k = 0; k < 6; k++) {
    // A colour is stored as a byte, and the cut to an integer can lose up to one level of 255. The
    // small extra term allows for rounding in the float arithmetic.
    EXPECT_NEAR(back.getRed(k), img.getRed(k), 1 / 255.0f + 1e-6f) << k;
    EXPECT_NEAR(back.getBlu(k), img.getBlu(k), 1 / 255.0f + 1e-6f) << k;
  }
  ZOL::String a(300), b(300);
  // The domains are compared through their text, the form in which a domain travels in the comment
  // of the file.
  d.toString(a);
  back.getDomain().toString(b);
  EXPECT_STREQ(b.get(), a.get());
  EXPECT_EQ(back.getWidth(), 3);
}

TEST(GifWrite, RefusalsAndWriteErrors) {
  ZOLTest::TempDir dir;
  Image wide;
  // A 16-bit image is refused for its depth, and the pixel of 300 shows why: it has no place among
  // indexes of 8 bits.
  wide.set(2, 1, 16);
  ASSERT_EQ(wide.allocData(), 1);
  wide.setPixel(0, 0, 300);
  testing::internal::CaptureStderr();
  EXPECT_EQ(writeGif(wide, dir.file("w16.gif")), 0) << "16-bit indexed pixels";
  Image huge;
  // The sides are stored in two bytes, so 65535 is the largest; one more would wrap to 0.
  huge.set(65536, 1, 8);
  ASSERT_EQ(huge.allocData(), 1);
  EXPECT_EQ(writeGif(huge, dir.file("huge.gif")), 0) << "a side beyond 65535";
  Image none;
  // set() gives the size only. Without allocData() there are no pixels to write.
  none.set(4, 4, 8);
  EXPECT_EQ(writeGif(none, dir.file("none.gif")), 0) << "no pixels";
  std::string err = testing::internal::GetCapturedStderr();
  // The three refusals are captured together, so their messages are looked up in one text.
  EXPECT_NE(err.find("GIF pixels are 8-bit colour indexes, not 16 bits"), std::string::npos) << err;
  EXPECT_NE(err.find("not 65536 x 1"), std::string::npos) << err;
  EXPECT_FALSE(ZOL::FileTool::exist(dir.file("w16.gif").c_str())) << "a refused write leaves no file";

  // A refused write keeps the previous file under the name.
  ZOLTest::writeFile(dir.file("keep.gif"), "previous");
  testing::internal::CaptureStderr();
  // writeGif() opens the file before write() looks at the image, so the refusal comes after
  // open(). Opening for writing must therefore not empty an existing file.
  EXPECT_EQ(writeGif(wide, dir.file("keep.gif")), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ZOLTest::readFile(dir.file("keep.gif")), "previous");

  Image img;
  indexed(img, 3, 2, {0, 1, 2}, 3);
  GifFile g;
  // On Linux this device accepts the open and then fails each write for lack of space. With
  // buffered output the error may appear only when the buffer is flushed, so a writer that ignores
  // that step would report success. Where the device cannot be opened the check is passed over.
  if (g.open("/dev/full", FileAttr::WRITE)) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.write(img), 0) << "a device that takes no bytes";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to write GIF file"), std::string::npos);
  }
  EXPECT_EQ(GifFile().open(dir.file("x.gif").c_str(), FileAttr::APPEND), 0) << "a GIF file is never appended to";
}

// ---------------------------------------------------------------------------------------------
// Reading GIFs this library did not write

TEST(GifRead, PilMadeFiles) {
  Oracle o;
  // A common start for the four names: the letters i, t, s and l are added to it, in the Python
  // code as well as below.
  std::string base = o.file("p");
  o.run(
      "from PIL import Image\n"
      "w, h = 21, 37\n"
      "im = Image.new('P', (w, h))\n"
      "im.putpalette([(i * 5) % 256 for i in range(768)])\n"
      "im.putdata([(x * 3 + y * 7) % 64 for y in range(h) for x in range(w)])\n"
      "im.save('" + base + "i.gif', interlace=True, comment=b'ti=Plains, at night!\\n' + b'x' * 600 + b'\\ndt=12Z 25 DEC 08')\n"
      "im.save('" + base + "t.gif', transparency=9)\n"
      "small = Image.new('P', (5, 3)); small.putpalette([0, 0, 0, 255, 255, 255] * 128)\n"
      "small.putdata([0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1])\n"
      "small.save('" + base + "s.gif', interlace=True)\n"
      "lt = Image.new('P', (4, 2)); lt.putpalette([10, 20, 30, 200, 100, 50, 0, 255, 0, 1, 2, 3] + [7] * 756)\n"
      "lt.putdata([0, 1, 2, 3, 3, 2, 1, 0])\n"
      "lt.save('" + base + "l.gif', include_color_table=True)\n");
  // The layout is asserted before reading, as the test depends on what PIL chose to write. Without
  // this, a PIL that wrote plain rows would let the test pass without trying an interlaced file.
  std::string l = o.layout(base + "i.gif");
  ASSERT_NE(l.find("image 0 0 21 37 40"), std::string::npos) << "PIL interlaced it: " << l;
  // The comment has 638 bytes, so it is split into sub-blocks of 255, 255 and 128. The date line
  // starts at byte 622, in the third one, so it is found only if the reader joins the sub-blocks.
  ASSERT_NE(l.find("comment 255:ti=Plains, at night!"), std::string::npos) << "several sub-blocks: " << l;
  Image img;
  ASSERT_EQ(readGif(base + "i.gif", img), 1);
  std::string want;
  for (int y = 0; y < 37; y++)
    for (int x = 0; x < 21; x++) want += (want.empty() ? "" : ",") + std::to_string((x * 3 + y * 7) % 64);
  EXPECT_EQ(pixelsOf(img), want);
  EXPECT_STREQ(img.getInfo(), "Plains, at night!");
  EXPECT_STREQ(img.getDatim(), "12Z 25 DEC 08") << "the date line after the long middle";
  // Palette number i is i * 5, and the green of entry 3 is number 10, hence 50.
  EXPECT_NEAR(img.getGrn(3), 50 / 255.0f, 1e-6f);
  EXPECT_EQ(img.getTransColor(), -1);

  // Read into the image that has just held the interlaced file: the pixels are the same, and the
  // transparent index must now be set.
  ASSERT_EQ(readGif(base + "t.gif", img), 1);
  EXPECT_EQ(pixelsOf(img), want);
  EXPECT_EQ(img.getTransColor(), 9);

  ASSERT_EQ(readGif(base + "s.gif", img), 1);
  EXPECT_EQ(pixelsOf(img), "0,1,0,1,0,1,1,1,0,0,1,0,1,0,1") << "3 interlaced rows";

  l = o.layout(base + "l.gif");
  // Both tables must really be there, or the check that the local one wins would prove nothing. In
  // 81 the low bits 1 mean 2 << 1 = 4 entries, in 87 they mean 256.
  ASSERT_NE(l.find("header GIF87a 4 2 81"), std::string::npos) << "a global table of 4 entries: " << l;
  ASSERT_NE(l.find("image 0 0 4 2 87"), std::string::npos) << "and a local one of 256: " << l;
  ASSERT_EQ(readGif(base + "l.gif", img), 1);
  EXPECT_EQ(pixelsOf(img), "0,1,2,3,3,2,1,0");
  ASSERT_EQ(img.getNumColors(), 256) << "the image's own table";
  EXPECT_FLOAT_EQ(img.getRed(1), 200 / 255.0f);
  // Entry 200 exists in the table of 256 only, so its colour cannot have come from the global one.
  EXPECT_FLOAT_EQ(img.getGrn(200), 7 / 255.0f);
}

TEST(GifRead, InterlacedImagesOfOneToNineRows) {
  Oracle o;
  // Low images leave some passes without rows: one row fills the first pass only, two rows the
  // first and the last, and the second pass gets its first row at a height of 5. Nine rows are the
  // least that give the first pass a second row. A reader that stores a row before checking its
  // pass would write past the image.
  for (int h = 1; h <= 9; h++) {
    SCOPED_TRACE(h);
    std::string path = o.file("r.gif");
    o.run("build('" + path + "', 2, " + std::to_string(h) + ", [y * 2 + x for y in range(" + std::to_string(h) +
          ") for x in range(2)], palette=list(range(96)), cs=5, interlace=True)\n");
    // First makes sure that the file itself is sound, by comparing PIL's pixels with the formula
    // that built it, so a later failure points to the reader.
    EXPECT_EQ(o.run("from PIL import Image\nprint(list(Image.open('" + path + "').getdata()))\n"),
              o.run("print([y * 2 + x for y in range(" + std::to_string(h) + ") for x in range(2)])\n"));
    Image img;
    ASSERT_EQ(readGif(path, img), 1);
    std::string want;
    // The value y * 2 + x simply counts the pixels, so the expected list is 0 up to 2 * h - 1.
    for (int i = 0; i < 2 * h; i++) want += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(pixelsOf(img), want);
  }
}

TEST(GifRead, LocalColourTableAndTransparencyFlag) {
  Oracle o;
  std::string path = o.file("local.gif");
  // The global table is black throughout, so any colour read back must come from the local one.
  // Its three colours are filled up to 4 entries. In gce the first number is the flag byte and the
  // second the index.
  o.run("build('" + path + "', 3, 1, [0, 1, 2], palette=[0] * 12, local=[255, 0, 0, 0, 255, 0, 0, 0, 255], cs=2, gce=(0, 2))\n");
  EXPECT_EQ(o.pilRGB(path), "ff000000ff000000ff\n");
  Image img;
  ASSERT_EQ(readGif(path, img), 1);
  ASSERT_EQ(img.getNumColors(), 4);
  EXPECT_FLOAT_EQ(img.getRed(0), 1.0f);
  EXPECT_FLOAT_EQ(img.getGrn(1), 1.0f);
  EXPECT_FLOAT_EQ(img.getBlu(2), 1.0f);
  EXPECT_EQ(img.getTransColor(), -1) << "an index without its flag is no transparency";

  o.run("build('" + path + "', 3, 1, [0, 1, 2], cs=2, gce=(1, 2))\n");
  ASSERT_EQ(readGif(path, img), 1);
  // The index is taken from the extension as it stands, although it lies past the 2-entry table
  // expected here.
  EXPECT_EQ(img.getTransColor(), 2);
  ASSERT_EQ(img.getNumColors(), 2) << "no global table: a black table of the size the packed byte names";
  EXPECT_FLOAT_EQ(img.getRed(1), 0.0f);
}

// An image stands at its place on the logical screen, and the screen around it shows the background
// colour index. giflib's gif2rgb draws that background; PIL draws the screen around a first image in
// its transparent index, else 0, which is the background wherever the file makes them one, and
// stays the truth where gif2rgb refuses (an image past the screen, a background beyond the table).
TEST(GifRead, ImagePlacedOnTheScreenAmidTheBackground) {
  ZOL_REQUIRE_TOOL("gif2rgb");
  Oracle o;
  struct Case {
    const char* build;  // build() arguments after the path
    int sw, sh;         // the screen
    bool giflib;        // the truth: gif2rgb's colours, else PIL's indexes
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {"50, 50, px(50, 50), palette=P128, screen=(75, 50), left=25", 75, 50, false, "",
       "an image at column 25 of a 75 x 50 screen"},
      {"27, 32, px(27, 32), palette=P128, screen=(38, 32), bg=68, gce=(1, 68)", 38, 32, false, "",
       "columns 27 to 37 are the background 68, also the transparent index"},
      {"3, 2, px(3, 2), palette=P16, screen=(6, 5), left=2, top=2, bg=9", 6, 5, true, "",
       "an image at row 2 amid background 9"},
      {"4, 9, px(4, 9), palette=P16, screen=(7, 12), left=1, top=2, bg=12, interlace=True", 7, 12, true, "",
       "an interlaced image placed"},
      {"4, 3, px(4, 3), palette=P16, screen=(6, 4), left=4, top=2", 6, 4, false,
       "GIF image of 4 x 3 at column 4, row 2 is cut to its screen of 6 x 4", "an image past the screen's corner"},
      {"3, 2, px(3, 2), palette=P8, cs=3, screen=(6, 4), left=2, top=1, bg=9", 6, 4, false, "",
       "a background index beyond the table of 8 names no colour: 0"},
      {"3, 2, px(3, 2), local=P8, cs=3, screen=(6, 4), left=2, top=1, bg=5", 6, 4, false, "",
       "no global table: its background index means nothing: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = o.file("placed.gif");
    // The pixels are 1 to 7 and never 0, so a screen filled with 0 can be told from the image. The
    // backgrounds 9, 12 and 68 lie outside that range too. The palettes are lists of numbers,
    // three to an entry: P8 has 24 numbers, P16 48 and P128 384.
    o.run("def px(w, h): return [(x * 3 + y * 5) % 7 + 1 for y in range(h) for x in range(w)]\n"
          "P8, P16, P128 = list(range(24)), [i * 5 % 256 for i in range(48)], [i % 256 for i in range(384)]\n"
          "build('" + path + "', " + c.build + ")\n");
    Image img;
    testing::internal::CaptureStderr();
    ASSERT_EQ(readGif(path, img), 1);
    std::string err = testing::internal::GetCapturedStderr();
    // A row with a warning needs that text somewhere in stderr. The others demand silence, so a
    // new message for an ordinary placed image fails here.
    if (*c.warning) {
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    // The image returned has the size of the screen, not that of the picture placed on it. In the
    // cut case a 4 x 3 picture at column 4, row 2 leaves 2 columns and 2 rows visible on the 6 x 4
    // screen.
    EXPECT_EQ(img.getWidth(), c.sw);
    EXPECT_EQ(img.getHeight(), c.sh);
    // giflib gives colours, so the pixels are looked up in the table first. PIL gives indexes,
    // which are compared directly.
    if (c.giflib)
      EXPECT_EQ(expectedRGB(img), giflibRGB(path, o.file("placed.rgb")));
    else
      EXPECT_EQ(pixelsOf(img) + "\n", o.pilScreen(path, c.sw, c.sh));
  }
}

TEST(GifRead, DeferredClearDecodedByGiflibPilAndTheReader) {
  ZOL_REQUIRE_TOOL("gif2rgb");
  Oracle o;
  std::string path = o.file("deferred.gif");
  // 8000 random pixels fill the table after about 3800 codes; the stream goes on with the full
  // table and no clear code. The colour table is grey, entry k = (k, k, k).
  std::string pixels = "import random\nrnd = random.Random(5)\npx = [rnd.randrange(256) for i in range(100 * 80)]\n";
  // The script decodes its own stream before writing it, so a faulty encoder stops here. With 256
  // pixel values and two special codes, 3838 entries are free; more than 4200 codes therefore mean
  // that several hundred follow the last entry. They stay 12 bits wide and add nothing, and a
  // reader that adds entries or clears by itself would lose its place.
  std::string made = o.run(pixels +
                           "data = lzw_encode(px, 8, True)\n"
                           "codes, out = lzw_decode(data, 8)\n"
                           "assert out == px\n"
                           "print('clears', codes.count(256), 'codes', len(codes) > 4200)\n"
                           "build('" + path + "', 100, 80, data=data, palette=[i // 3 for i in range(768)])\n");
  EXPECT_EQ(made, "clears 1 codes True\n") << "one clear only, and the table fills";
  // A second script, so the pixels are drawn again. The fixed seed makes them the same as those in
  // the file.
  std::string want = o.run(pixels + "print(bytes((p for p in px for k in range(3))).hex())\n");
  EXPECT_EQ(giflibRGB(path, o.file("d.rgb")), want);
  EXPECT_EQ(o.pilRGB(path), want);
  Image img;
  ASSERT_EQ(readGif(path, img), 1);
  std::string mine;
  for (int y = 0; y < 80; y++)
    for (int x = 0; x < 100; x++) mine.append(3, char(img.getVal(x, y)));
  EXPECT_EQ(hex(mine) + "\n", want);
}

TEST(GifRead, DomainCommentMustFitTheImage) {
  Oracle o;
  ZOL::Domain d;
  ASSERT_EQ(d.set(kDomain), 1);
  ZOL::String text(300);
  d.toString(text);
  std::string path = o.file("pd.gif");
  o.run("build('" + path + "', 3, 2, [0] * 6, cs=2, comments=[b'pd=" + std::string(text.get()) + "'])\n");
  Image img;
  ASSERT_EQ(readGif(path, img), 1);
  // The value -9999 is what an image without a domain gives, as the second half of this test
  // shows.
  EXPECT_NE(img.getDomainProj(), -9999);

  // The same domain under the other key, "proj=", and behind a title line, in an image that is one
  // column wider.
  o.run("build('" + path + "', 4, 2, [0] * 8, cs=2, comments=[b'ti=x\\nproj=" + std::string(text.get()) + "'])\n");
  testing::internal::CaptureStderr();
  ASSERT_EQ(readGif(path, img), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("GIF domain of 3 x 2 does not fit the image of 4 x 2; dropped"), std::string::npos) << err;
  EXPECT_EQ(img.getDomainProj(), -9999);
  // The size must stay that of the pixels: taking over the 3 x 2 of the dropped domain would no
  // longer match the 4 x 2 data.
  EXPECT_EQ(img.getWidth(), 4);
  EXPECT_EQ(img.getHeight(), 2);
  // Dropping the domain does not cost the rest of the comment.
  EXPECT_STREQ(img.getInfo(), "x");
}

TEST(GifRead, HostileAndBrokenFiles) {
  Oracle o;
  struct Case {
    const char* build;  // arguments of build() after the path
    int result;
    const char* message;
    const char* why;
  };
  // cs=2: clear 4, end 5, first free 6; codes are 3 bits wide until entry 7 is made.
  const Case cases[] = {
      {"3, 1, [0, 1, 2], cs=0", 0, "GIF LZW code size 0 refused", "code size 0"},
      {"3, 1, [0, 1, 2], cs=12", 0, "GIF LZW code size 12 refused", "code size 12"},
      {"3, 1, raw=[(4, 3), (0, 3), (7, 3), (5, 3)], cs=2", 0, "a code beyond the table", "a code past the next free"},
      {"3, 1, raw=[(4, 3), (6, 3), (5, 3)], cs=2", 0, "a first code that is no pixel value", "first code after a clear"},
      {"3, 1, raw=[(4, 3), (0, 3), (1, 3), (4, 3), (7, 3), (5, 3)], cs=2", 0, "a first code that is no pixel value",
       "first code after a second clear refers to the old table"},
      {"0, 1, [], cs=2, data=b'', screen=(3, 1)", 0, "GIF image of 0 x 1 pixels refused", "zero width"},
      {"3, 0, [], cs=2, data=b'', screen=(3, 1)", 0, "GIF image of 3 x 0 pixels refused", "zero height"},
      {"3, 1, [0, 1, 2], cs=2, screen=(65535, 65535)", 0, "GIF logical screen of 65535 x 65535 refused", "huge screen"},
      {"3, 1, [0, 1, 2], cs=2, screen=(16384, 16384)", 0, "GIF logical screen of 16384 x 16384 refused",
       "a screen far beyond what the file can fill"},
      {"3, 1, [0, 1, 2], cs=2, screen=(0, 1)", 0, "GIF logical screen of 0 x 1 refused", "zero screen"},
      {"3, 2, raw=[(4, 3), (0, 3), (1, 3), (5, 3)], cs=2", 0, "GIF image cut short: 2 of 6 pixels", "end code too early"},
      {"3, 2, raw=[(4, 3), (0, 3), (1, 3), (2, 3), (0, 3), (1, 3), (2, 3)], cs=2", 1, "",
       "a whole image without its end code"},
      {"3, 1, [0, 1, 2], cs=2, tail=b''", 1, "", "no trailer"},
      {"3, 2, [0, 1, 2, 3, 0, 1], cs=2, screen=(2, 1)", 1, "GIF image of 3 x 2 is cut to its screen of 2 x 1",
       "an image larger than its screen"},
      {"3, 2, cs=2, data=lzw_encode([0, 1, 2] * 6, 2)", 1, "", "more pixels than the image"},
  };
  // After clear and the pixel 0, the next free code is 6. That one code may be used before it is
  // in the table, as the previous string plus its own first pixel, but 7 may not. After a clear
  // there is no previous string, so the first code has to be a plain pixel value of 0 to 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = o.file("h.gif");
    o.run("build('" + path + "', " + c.build + ")\n");
    Image img;
    testing::internal::CaptureStderr();
    // Damage that leaves the picture whole is accepted: a missing end code, a missing trailer or
    // surplus pixels. Too few pixels are refused, as 2 of 6 are.
    EXPECT_EQ(readGif(path, img), c.result);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }

  struct Bytes {
    std::string bytes;
    int result;
    const char* why;
  };
  // A complete header for a screen of 2 x 1 without a colour table. The length is given because
  // the text holds zero bytes.
  const std::string head = std::string("GIF89a\x02\x00\x01\x00\x00\x00\x00", 13);
  // The broken files stop at different stages, so running out of bytes is tried in the header, the
  // table, a comment and the image data. In the comment row the literal is split before "ab", as
  // the compiler would otherwise take a and b as further digits of the hexadecimal escape.
  const Bytes files[] = {
      {"", 0, "empty"},
      {"GIF8", 0, "cut in the header"},
      {std::string("GIF89a\x02\x00\x01\x00\x80\x00\x00\x01\x02", 15), 0, "cut in the colour table"},
      {head, 0, "no image"},
      {head + ";", 0, "a trailer and no image"},
      {head + "\x21\xfe\x05" "ab", 0, "cut in a comment"},
      {head + std::string("\x21\x01\x03xyz\x00\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00", 22), 1,
       "an unknown extension skipped by its sub-blocks"},
      {head + std::string("\x21\xf9\x00\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00", 19), 1,
       "an empty graphic control extension"},
      {head + std::string("\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x05\x84", 13), 0, "cut in the image data"},
  };
  for (const Bytes& f : files) {
    SCOPED_TRACE(f.why);
    std::string path = o.file("b.gif");
    ZOLTest::writeFile(path, f.bytes);
    Image img;
    testing::internal::CaptureStderr();
    // Both streams are captured and dropped: only the result counts here, whatever is printed on
    // the way.
    testing::internal::CaptureStdout();
    EXPECT_EQ(readGif(path, img), f.result);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    if (f.result) {
      // In the accepted files an extension stands before the image. Had it been skipped by a wrong
      // length, the image would not be found in its place and these two pixels would not come out.
      EXPECT_EQ(pixelsOf(img), "0,1");
    }
  }
}

TEST(GifRead, NotAGifFile) {
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("x.gif"), "PNG whatever");
  Image img;
  testing::internal::CaptureStderr();
  std::string out = ZOLTest::captureStdout([&] { EXPECT_EQ(readGif(dir.file("x.gif"), img), 0); });
  // Compares the whole of stderr, so one warning and nothing else may be printed for a foreign
  // file.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not a GIF file: " + dir.file("x.gif") + "\n");
  EXPECT_EQ(out, "") << "a warning, not program output";
  // One object for both checks: read() has to return 0 before any open, and again when the file is
  // open in the wrong direction.
  GifFile g;
  EXPECT_EQ(g.read(img), 0) << "nothing open";
  ASSERT_EQ(g.open(dir.file("y.gif").c_str(), FileAttr::WRITE), 1);
  EXPECT_EQ(g.read(img), 0) << "opened for writing";
}

// ---------------------------------------------------------------------------------------------
// The front ends

TEST(GifFrontEnds, ImageFileAndSatFile) {
  ZOLTest::TempDir dir;
  Image img;
  indexed(img, 5, 4, {3, 1, 4, 1, 5, 9, 2, 6}, 10);
  img.setInfo("front");
  std::string path = dir.file("f.gif");
  // The format 0 leaves the choice to the name, here ".gif".
  ASSERT_EQ(ImageFile().write(path.c_str(), 0, img), 1) << "chosen by the ending";
  std::string plain = dir.file("f.dat");
  // The format is named outright, as the ending ".dat" says nothing. The read below gets no format
  // either, so it can only go by the contents.
  ASSERT_EQ(ImageFile().write(plain.c_str(), ImageFile::GIF, img), 1);
  Image back;
  ASSERT_EQ(ImageFile().read(plain.c_str(), back), 1) << "recognised by its first bytes";
  EXPECT_EQ(pixelsOf(back), pixelsOf(img));
  EXPECT_STREQ(back.getInfo(), "front");

  SatFile s;
  Image sat;
  // Reads the file chosen by its ending above, so a wrong choice of format there would also show
  // here.
  ASSERT_EQ(s.read(path.c_str(), SatFile::GIF, sat), 1);
  EXPECT_EQ(pixelsOf(sat), pixelsOf(img));
  s.close();
}
