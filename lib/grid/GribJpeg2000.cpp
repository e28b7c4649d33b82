// JPEG 2000 code streams inside GRIB edition 2 fields (data templates 7.40 and 7.40000), decoded
// by OpenJPEG. The only source that includes the codec.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>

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
  d.codec = opj_create_decompress(isJp2(src.data, src.size) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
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
