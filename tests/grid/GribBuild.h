// Builders of GRIB messages from the WMO layout, octet by octet, for fixtures that ecCodes cannot
// write: multi-field messages, run length packing, local templates, bit map reuse, wide row lists,
// predefined grids and corrupt messages.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace GribBuild {

using Bytes = std::vector<unsigned char>;

inline void put(Bytes& b, uint64_t v, int n) {
  for (int k = n - 1; k >= 0; k--) b.push_back((unsigned char)((v >> (8 * k)) & 0xff));
}
// Sign and magnitude: the top bit of the first octet is the sign.
inline void putSM(Bytes& b, int64_t v, int n) {
  uint64_t m = uint64_t(v < 0 ? -v : v);
  if (v < 0) m |= uint64_t(1) << (8 * n - 1);
  put(b, m, n);
}
// IEEE single precision, most significant octet first.
inline void putFloat(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put(b, v, 4);
}
inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Values of one width, most significant bit first, padded to an octet.
inline Bytes bits(const std::vector<uint32_t>& values, int width) {
  Bytes out;
  uint64_t acc = 0;
  int held = 0;
  for (uint32_t v : values) {
    for (int i = width - 1; i >= 0; i--) {
      acc = (acc << 1) | ((v >> i) & 1);
      if (++held == 8) {
        out.push_back((unsigned char)acc);
        acc = 0;
        held = 0;
      }
    }
  }
  if (held) out.push_back((unsigned char)(acc << (8 - held)));
  return out;
}

// ---- Edition 2 ------------------------------------------------------------------------------

inline Bytes section(int number, const Bytes& body) {
  Bytes s;
  put(s, body.size() + 5, 4);
  s.push_back((unsigned char)number);
  append(s, body);
  return s;
}

inline Bytes grib2(const std::vector<Bytes>& sections, int discipline = 0) {
  Bytes body;
  for (const Bytes& s : sections) append(body, s);
  Bytes m = {'G', 'R', 'I', 'B', 0, 0, (unsigned char)discipline, 2};
  put(m, body.size() + 16 + 4, 8);
  append(m, body);
  append(m, Bytes{'7', '7', '7', '7'});
  return m;
}

// Identification: centre 7, reference time 2004-12-08 12:00.
inline Bytes ids(int centre = 7, int year = 2004) {
  Bytes b;
  put(b, centre, 2);
  put(b, 0, 2);         // sub-centre
  put(b, 2, 1);         // master tables
  put(b, 1, 1);         // local tables
  put(b, 1, 1);         // significance of the reference time
  put(b, year, 2);
  put(b, 12, 1);
  put(b, 8, 1);
  put(b, 12, 1);
  put(b, 0, 1);
  put(b, 0, 1);
  put(b, 0, 1);         // production status
  put(b, 1, 1);         // type of data
  return section(1, b);
}

// Latitude-longitude grid (template 3.0), angles in degrees. rows: a row list of `width` octets
// per entry (nx becomes all ones).
inline Bytes gds0(int nx, int ny, double la1, double lo1, double la2, double lo2, int scan,
                  const std::vector<uint32_t>& rows = {}, int width = 1) {
  Bytes b;
  put(b, 0, 1);
  uint64_t points = 0;
  for (uint32_t r : rows) points += r;
  put(b, rows.empty() ? uint64_t(nx) * ny : points, 4);
  put(b, rows.empty() ? 0 : width, 1);
  put(b, rows.empty() ? 0 : 1, 1);
  put(b, 0, 2);  // template 3.0
  put(b, 6, 1);
  put(b, 0, 1);
  put(b, 0, 4);
  put(b, 0, 1);
  put(b, 0, 4);
  put(b, 0, 1);
  put(b, 0, 4);
  put(b, rows.empty() ? uint32_t(nx) : 0xffffffffu, 4);
  put(b, ny, 4);
  put(b, 0, 4);
  put(b, 0xffffffffu, 4);
  putSM(b, int64_t(la1 * 1e6), 4);
  putSM(b, int64_t(lo1 * 1e6), 4);
  put(b, 48, 1);
  putSM(b, int64_t(la2 * 1e6), 4);
  putSM(b, int64_t(lo2 * 1e6), 4);
  put(b, 0xffffffffu, 4);
  put(b, 0xffffffffu, 4);
  put(b, scan, 1);
  for (uint32_t r : rows) put(b, r, width);
  return section(3, b);
}

// Lambert conformal grid (template 3.30), angles in degrees, cells in metres.
inline Bytes gds30(int nx, int ny, double la1, double lo1, double lov, double dxMetres, double latin1,
                   double latin2, int scan = 64) {
  Bytes b;
  put(b, 0, 1);
  put(b, uint64_t(nx) * ny, 4);
  put(b, 0, 1);
  put(b, 0, 1);
  put(b, 30, 2);
  put(b, 6, 1);
  put(b, 0, 1);
  put(b, 0, 4);
  put(b, 0, 1);
  put(b, 0, 4);
  put(b, 0, 1);
  put(b, 0, 4);
  put(b, nx, 4);
  put(b, ny, 4);
  putSM(b, int64_t(la1 * 1e6 + (la1 < 0 ? -0.5 : 0.5)), 4);
  putSM(b, int64_t(lo1 * 1e6 + 0.5), 4);
  put(b, 8, 1);
  putSM(b, int64_t(latin1 * 1e6), 4);
  putSM(b, int64_t(lov * 1e6), 4);
  put(b, uint32_t(dxMetres * 1000), 4);
  put(b, uint32_t(dxMetres * 1000), 4);
  put(b, 0, 1);
  put(b, scan, 1);
  putSM(b, int64_t(latin1 * 1e6), 4);
  putSM(b, int64_t(latin2 * 1e6), 4);
  putSM(b, -90000000, 4);
  putSM(b, 0, 4);
  return section(3, b);
}

// Product template 4.0 (or another number with the same first 34 octets).
inline Bytes pds(int cat, int num, int fore, int type1 = 1, int64_t value1 = 0, int type2 = 255,
                 int64_t value2 = 0, int templ = 0, const Bytes& extra = {}) {
  Bytes b;
  put(b, 0, 2);
  put(b, templ, 2);
  put(b, cat, 1);
  put(b, num, 1);
  put(b, 2, 1);
  put(b, 0, 1);
  put(b, 84, 1);
  put(b, 0, 2);
  put(b, 0, 1);
  put(b, 1, 1);  // hours
  put(b, fore, 4);
  put(b, type1, 1);
  put(b, 0, 1);
  putSM(b, value1, 4);
  put(b, type2, 1);
  put(b, type2 == 255 ? 255 : 0, 1);
  put(b, type2 == 255 ? 0xffffffffu : uint32_t(value2), 4);
  append(b, extra);
  return section(4, b);
}

// Simple packing: X * 2^e + r, decimal scale 0.
inline Bytes drs0(uint32_t count, float r, int e, int d, int nbits) {
  Bytes b;
  put(b, count, 4);
  put(b, 0, 2);
  putFloat(b, r);
  putSM(b, e, 2);
  putSM(b, d, 2);
  put(b, nbits, 1);
  put(b, 0, 1);
  return section(5, b);
}

// A data representation section of any template: the number of values, the template, then the
// template's own octets (from octet 12 on) as given.
inline Bytes drs(int templ, uint32_t count, const Bytes& body = {}) {
  Bytes b;
  put(b, count, 4);
  put(b, templ, 2);
  append(b, body);
  return section(5, b);
}

inline Bytes bms(int indicator, const Bytes& map = {}) {
  Bytes b;
  put(b, indicator, 1);
  append(b, map);
  return section(6, b);
}

inline Bytes ds(const Bytes& data) { return section(7, data); }

// ---- Edition 1 ------------------------------------------------------------------------------

// Product section of 28 octets: centre 7, model 84, the grid number, flags (128 a grid section
// follows, 64 a bit map), parameter 11, a level type and value, 2004-12-08 12Z (century 21),
// forecast P1 hours.
inline Bytes pds1(int grid, int flags, int ltype = 1, int level = 0, int p1 = 0, int century = 21, int yoc = 4) {
  Bytes b;
  put(b, 28, 3);
  put(b, 2, 1);
  put(b, 7, 1);
  put(b, 84, 1);
  put(b, grid, 1);
  put(b, flags, 1);
  put(b, 11, 1);
  put(b, ltype, 1);
  put(b, level, 2);
  put(b, yoc, 1);
  put(b, 12, 1);
  put(b, 8, 1);
  put(b, 12, 1);
  put(b, 0, 1);
  put(b, 1, 1);
  put(b, p1, 1);
  put(b, 0, 1);
  put(b, 0, 1);
  put(b, 0, 2);
  put(b, 0, 1);
  put(b, century, 1);
  put(b, 0, 1);
  putSM(b, 0, 2);
  return b;
}

// Grid description section of 32 octets with the latitude-longitude layout under any data
// representation type: nx by ny points from 60N 10E to 50N 20E, increments given, a scanning mode.
inline Bytes gds1(int type, int nx, int ny, int scan = 0) {
  Bytes b;
  put(b, 32, 3);
  put(b, 0, 1);
  put(b, 255, 1);
  put(b, type, 1);
  put(b, nx, 2);
  put(b, ny, 2);
  putSM(b, 60000, 3);
  putSM(b, 10000, 3);
  put(b, 128, 1);
  putSM(b, 50000, 3);
  putSM(b, 20000, 3);
  put(b, 1000, 2);
  put(b, 1000, 2);
  put(b, scan, 1);
  put(b, 0, 4);
  return b;
}

// Binary data section of simple packing, reference 0, binary scale e; flags in the high nibble.
inline Bytes bds1(const std::vector<uint32_t>& values, int nbits, int e = 0, int flags = 0) {
  Bytes data = bits(values, nbits);
  Bytes b;
  put(b, 11 + data.size(), 3);
  put(b, flags << 4, 1);
  putSM(b, e, 2);
  put(b, 0, 4);
  put(b, nbits, 1);
  append(b, data);
  if (b.size() % 2) b.push_back(0);
  b[0] = (unsigned char)(b.size() >> 16);
  b[1] = (unsigned char)((b.size() >> 8) & 0xff);
  b[2] = (unsigned char)(b.size() & 0xff);
  return b;
}

inline Bytes grib1(const std::vector<Bytes>& sections) {
  Bytes body;
  for (const Bytes& s : sections) append(body, s);
  Bytes m = {'G', 'R', 'I', 'B'};
  put(m, body.size() + 8 + 4, 3);
  m.push_back(1);
  append(m, body);
  append(m, Bytes{'7', '7', '7', '7'});
  return m;
}

// ---- Edition 0 ------------------------------------------------------------------------------

// An edition 0 message: "GRIB", a product section of 24 octets whose octet 4 is the edition (0),
// on the predefined grid 211 (93 x 65) without a grid section, 500 hPa at 6 hours, every value
// `value` in 4 bits; the message's length is the sum of its sections.
// An edition 0 product section: the edition 1 one's first 24 octets, its octet 4 the edition (0).
inline Bytes pds0(int grid, int flags, int ltype = 1, int level = 0, int p1 = 0) {
  Bytes pds = pds1(grid, flags, ltype, level, p1);
  pds.resize(24);
  pds[2] = 24;
  pds[3] = 0;
  return pds;
}

inline Bytes grib0(uint32_t value = 7) {
  Bytes m = {'G', 'R', 'I', 'B'};
  append(m, pds0(211, 0, 100, 500, 6));
  append(m, bds1(std::vector<uint32_t>(93 * 65, value), 4));
  append(m, Bytes{'7', '7', '7', '7'});
  return m;
}

// A block of fake edition 1 indicators, one every 8 octets: each names a length that runs to the
// block's end (where no "7777" lies), or `length` when that is given.
inline Bytes fakeIndicators1(size_t octets, uint32_t length = 0) {
  Bytes b;
  for (size_t at = 0; at < octets; at += 8) {
    b.insert(b.end(), {'G', 'R', 'I', 'B'});
    put(b, length ? length : uint32_t(octets - at), 3);
    b.push_back(1);
  }
  return b;
}

inline std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// ---- Files that change while they are read ----------------------------------------------------

// A message of the given edition: editions 1 and 2 a 3 x 2 field of the values base+1 .. base+6
// (8 bits), edition 0 the predefined grid 211 (93 x 65) with the value base at every point (4 bits).
// big: the message runs past what a peek reads of it (4096 octets): editions 1 and 2 get a local
// or filler part, edition 0 values of 8 bits.
// fields: 2 gives an edition 2 message a second field on the same grid, of the values base+6 ..
// base+1; when big, the local part lies between the two fields, which then begin more than 4096
// octets apart.
inline std::string messageOf(int edition, int base, bool big = false, int fields = 1) {
  std::vector<uint32_t> six, reversed;
  for (int i = 1; i <= 6; i++) six.push_back(uint32_t(base + i));
  reversed.assign(six.rbegin(), six.rend());
  if (edition == 2) {
    const bool two = fields == 2;
    std::vector<Bytes> s = {ids()};
    if (big && !two) s.push_back(section(2, Bytes(9000, 0x55)));
    s.push_back(gds0(3, 2, 50, 10, 49, 12, 0));
    for (const Bytes& b : {pds(0, 0, 0), drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits(six, 8))}) s.push_back(b);
    if (two) {
      if (big) {
        s.push_back(section(2, Bytes(9000, 0x55)));
        s.push_back(gds0(3, 2, 50, 10, 49, 12, 0));
      }
      for (const Bytes& b : {pds(0, 0, 0), drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits(reversed, 8))}) s.push_back(b);
    }
    return text(grib2(s));
  }
  if (edition == 1) {
    if (!big) return text(grib1({pds1(0, 128), gds1(0, 3, 2), bds1(six, 8)}));
    std::vector<uint32_t> many(200 * 40, uint32_t(base));
    return text(grib1({pds1(0, 128), gds1(0, 200, 40), bds1(many, 8)}));
  }
  Bytes m = {'G', 'R', 'I', 'B'};
  append(m, pds0(211, 0, 100, 500, 6));
  append(m, bds1(std::vector<uint32_t>(93 * 65, uint32_t(base)), big ? 8 : 4));
  append(m, Bytes{'7', '7', '7', '7'});
  return text(m);
}

// A candidate of the edition that is not a message: a length of 0 (edition 0: its product section's).
inline std::string notAMessage(int edition) {
  if (edition == 2) return std::string("GRIB\0\0\0\x02\0\0\0\0\0\0\0\0", 16);
  return std::string("GRIB\0\0\0", 7) + char(edition);
}

// A candidate of the edition whose length runs far past the file's end.
inline std::string runsPastTheEnd(int edition) {
  if (edition == 2) return std::string("GRIB\0\0\0\x02\0\0\0\0\0\x10\0\0", 16);
  if (edition == 1) return std::string("GRIB\x7f\xff\xff\x01", 8);
  return std::string("GRIB\x7f\xff\xff\0", 8);
}

// The octets of a message of the edition that hold its length (edition 0: its product section's).
inline std::pair<size_t, size_t> lengthOctets(int edition) {
  return edition == 2 ? std::make_pair(size_t(8), size_t(8)) : std::make_pair(size_t(4), size_t(3));
}

// The framings: raw messages, "** " headings, SOH CR CR LF bulletins.
constexpr int kFramings[] = {0, 1, 2};
inline const char* framingName(int framing) {
  return framing == 0 ? "raw" : framing == 1 ? "\"** \" headings" : "SOH CR CR LF bulletins";
}

// Part k of a file in the framing: raw, `body` after `pad` zero octets; in a bulletin, after its
// heading and `pad` blanks.
inline std::string framed(int framing, int k, const std::string& body, size_t pad = 0) {
  const std::string n = std::to_string(k);
  if (framing == 0) return std::string(pad, '\0') + body;
  if (framing == 1) return "** YTTA9" + n + " KWBC 081200 ***\n" + std::string(pad, ' ') + body + "\n";
  return std::string("\x01\r\r\n", 4) + "12" + n + "\r\r\nHTRA9" + n + " KWBC 081200\r\r\n" + std::string(pad, ' ') +
         body + "\r\r\n\x03";
}

// Octets after the last bulletin or message that hold nothing: zeros, or empty lines.
inline std::string filler(int framing, size_t n) { return std::string(n, framing == 0 ? '\0' : '\n'); }

}  // namespace GribBuild
