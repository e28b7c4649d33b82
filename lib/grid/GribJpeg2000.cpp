// JPEG 2000 code streams inside GRIB edition 2 fields (data templates 7.40 and 7.40000), decoded
// by OpenJPEG. The only source that includes the codec.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "base/Octets.h"
#include "base/Zol.h"
#include "grid/GribUnpack.h"

namespace ZOL {

namespace {

// The code stream in memory, as OpenJPEG's stream callbacks see it.
struct Source {
  const unsigned char* data;
  OPJ_SIZE_T size;
  OPJ_SIZE_T pos;
};

OPJ_SIZE_T readSource(void* buf, OPJ_SIZE_T n, void* user) {
  Source* s = static_cast<Source*>(user);
  if (s->pos >= s->size) return OPJ_SIZE_T(-1);  // the end of the stream, as OpenJPEG expects it
  OPJ_SIZE_T m = std::min(n, s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, m);
  s->pos += m;
  return m;
}

OPJ_OFF_T skipSource(OPJ_OFF_T n, void* user) {
  Source* s = static_cast<Source*>(user);
  if (n < 0) {
    OPJ_OFF_T back = std::min<OPJ_OFF_T>(-n, OPJ_OFF_T(s->pos));
    s->pos -= OPJ_SIZE_T(back);
    return -back;
  }
  OPJ_OFF_T fwd = std::min<OPJ_OFF_T>(n, OPJ_OFF_T(s->size - s->pos));
  s->pos += OPJ_SIZE_T(fwd);
  return fwd;
}

OPJ_BOOL seekSource(OPJ_OFF_T n, void* user) {
  Source* s = static_cast<Source*>(user);
  if (n < 0 || OPJ_SIZE_T(n) > s->size) return OPJ_FALSE;
  s->pos = OPJ_SIZE_T(n);
  return OPJ_TRUE;
}

// The codec's own messages go to the debug output; a failure is reported once by the caller.
void codecMessage(const char* text, void*) { Zol::outDebug(3, "OpenJPEG: %s", text); }

// The code stream inside a JP2 file: the contents of its contiguous code stream box ("jp2c").
// Answers false when the boxes run past the data before one is found.
bool jp2CodeStream(const unsigned char*& p, size_t& n) {
  size_t at = 0;
  while (n - at >= 8) {
    uint64_t len = Octets::getU(p + at, 4);
    size_t head = 8;
    if (len == 1) {
      if (n - at < 16) return false;
      len = (uint64_t(Octets::getU(p + at + 8, 4)) << 32) | Octets::getU(p + at + 12, 4);
      head = 16;
    } else if (len == 0) {
      len = n - at;  // the last box runs to the end
    }
    if (len < head || len > n - at) return false;
    if (std::memcmp(p + at + 4, "jp2c", 4) == 0) {
      p += at + head;
      n = size_t(len) - head;
      return true;
    }
    at += size_t(len);
  }
  return false;
}

// Whether the code stream's image and tile size marker (SIZ, which must follow the start of the
// code stream) is one a decoder can be handed: OpenJPEG allocates the state of every tile (some
// 10 KB) while it reads the main header, so a few octets naming a large image in tiles of one
// sample each cost it seconds and hundreds of megabytes. Every tile has at least one tile-part,
// whose header (SOT) and start of data (SOD) take 14 octets, and tile-part headers number at most
// 65535 tiles: a stream naming more tiles than that, or than its octets can hold, is cut or corrupt.
bool sizAcceptable(const unsigned char* p, size_t n, bool jp2) {
  if (jp2 && !jp2CodeStream(p, n)) return false;
  if (n < 42 || Octets::getU(p, 2) != 0xff4f || Octets::getU(p + 2, 2) != 0xff51) return false;
  int64_t xs = Octets::getU(p + 8, 4), ys = Octets::getU(p + 12, 4);
  int64_t xo = Octets::getU(p + 16, 4), yo = Octets::getU(p + 20, 4);
  int64_t xt = Octets::getU(p + 24, 4), yt = Octets::getU(p + 28, 4);
  int64_t xto = Octets::getU(p + 32, 4), yto = Octets::getU(p + 36, 4);
  int comps = int(Octets::getU(p + 40, 2));
  if (xo >= xs || yo >= ys || xt == 0 || yt == 0 || xto > xo || yto > yo || xto + xt <= xo || yto + yt <= yo)
    return false;
  if (comps < 1 || comps > 16384) return false;
  int64_t tiles = ((xs - xto + xt - 1) / xt) * ((ys - yto + yt - 1) / yt);
  return tiles <= 65535 && tiles * 14 <= int64_t(n);
}

// The codec, stream and image of one decode, released together whatever happens.
struct Decode {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  ~Decode() {
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
};

// A JP2 file starts with its signature box; GRIB normally holds the bare code stream.
bool isJp2(const unsigned char* p, size_t n) {
  static const unsigned char sig[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
  return n >= 12 && std::memcmp(p, sig, 12) == 0;
}

// The codec and stream over the code stream, its header read into d.image; false when the stream
// has no readable header.
bool readHeader(Source& src, Decode& d) {
  bool jp2 = isJp2(src.data, src.size);
  if (!sizAcceptable(src.data, src.size, jp2)) return false;
  d.codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!d.codec) return false;
  opj_set_info_handler(d.codec, codecMessage, nullptr);
  opj_set_warning_handler(d.codec, codecMessage, nullptr);
  opj_set_error_handler(d.codec, codecMessage, nullptr);
  opj_dparameters_t param;
  opj_set_default_decoder_parameters(&param);
  if (!opj_setup_decoder(d.codec, &param)) return false;
  d.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!d.stream) return false;
  opj_stream_set_user_data(d.stream, &src, nullptr);
  opj_stream_set_user_data_length(d.stream, OPJ_UINT64(src.size));
  opj_stream_set_read_function(d.stream, readSource);
  opj_stream_set_skip_function(d.stream, skipSource);
  opj_stream_set_seek_function(d.stream, seekSource);
  return opj_read_header(d.stream, d.codec, &d.image) && d.image && d.image->numcomps >= 1;
}

int64_t imagePoints(const opj_image_t* image) {
  int64_t width = int64_t(image->x1) - int64_t(image->x0);
  int64_t height = int64_t(image->y1) - int64_t(image->y0);
  return width > 0 && height > 0 ? width * height : -1;
}

}  // namespace

int64_t GribUnpack::jpeg2000Points(const unsigned char* p, size_t n) {
  if (!p || n == 0) return -1;
  Source src{p, n, 0};
  Decode d;
  return readHeader(src, d) ? imagePoints(d.image) : -1;
}

int GribUnpack::jpeg2000(const unsigned char* p, size_t n, int64_t count, const Scale& s, float* out) {
  if (!p || n == 0 || count <= 0) return 0;
  Source src{p, n, 0};
  Decode d;
  if (!readHeader(src, d)) {
    Zol::outWarning("jpc_decode error\n");
    return 0;
  }
  // The image size comes from the stream's own header; it must be the field's number of values
  // before the codec is let allocate anything for it.
  int64_t points = imagePoints(d.image);
  Zol::outDebug(4, "JAS nx: %u ny: %u - xo: %u yo: %u = sz: %lld\n", d.image->x1 - d.image->x0,
                d.image->y1 - d.image->y0, d.image->x0, d.image->y0, (long long)points);
  if (points != count) {
    Zol::outWarning("JPEG 2000 image of %lld samples does not hold the field's %lld values\n", (long long)points,
                    (long long)count);
    return 0;
  }
  OPJ_UINT32 component = 0;
  if (d.image->numcomps > 1 && !opj_set_decoded_components(d.codec, 1, &component, OPJ_FALSE)) return 0;
  if (!opj_decode(d.codec, d.stream, d.image) || !opj_end_decompress(d.codec, d.stream)) {
    Zol::outWarning("jpc_decode error\n");
    return 0;
  }
  const opj_image_comp_t& c = d.image->comps[0];
  if (!c.data || int64_t(c.w) * int64_t(c.h) != count) {
    Zol::outWarning("jpc_decode error\n");
    return 0;
  }
  const OPJ_INT32* x = c.data;
  const double ref = s.ref, bin = s.binary, dec = s.decimal;
  for (int64_t i = 0; i < count; i++) out[i] = float((ref + double(x[i]) * bin) * dec);
  return 1;
}

}  // namespace ZOL
