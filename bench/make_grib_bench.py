#!/usr/bin/python3
"""Writes the large fields of the GRIB benchmark from real values: a 2 m temperature field of
eta.grb, spread over a 1799 x 1059 Lambert conformal grid (3 km cells) with bilinear interpolation
and a little texture, written by ecCodes with simple packing and with JPEG 2000, and with complex
packing and spatial differencing of order 2 (built here from the WMO layout, since this ecCodes
writes order 0 only).

    make_grib_bench.py eta.grb folder
"""
import os
import sys

import eccodes as ec
import numpy as np

eta, out = sys.argv[1], sys.argv[2]
NX, NY = 1799, 1059

src = None
with open(eta, 'rb') as f:
    while True:
        h = ec.codes_grib_new_from_file(f)
        if h is None:
            break
        if ec.codes_get(h, 'shortName') == '2t' or (src is None and ec.codes_get(h, 'shortName') == 't'):
            src = ec.codes_get_values(h).reshape(ec.codes_get(h, 'Ny'), ec.codes_get(h, 'Nx'))
        ec.codes_release(h)
ny0, nx0 = src.shape
yi = np.linspace(0, ny0 - 1, NY)
xi = np.linspace(0, nx0 - 1, NX)
y0 = np.minimum(yi.astype(int), ny0 - 2)
x0 = np.minimum(xi.astype(int), nx0 - 2)
fy = (yi - y0)[:, None]
fx = (xi - x0)[None, :]
a = src[y0][:, x0]
b = src[y0][:, x0 + 1]
c = src[y0 + 1][:, x0]
d = src[y0 + 1][:, x0 + 1]
values = (a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + d * fx * fy)
rng = np.random.default_rng(7)
values = (values + rng.normal(0, 0.3, values.shape)).ravel()

LAMBERT = [('gridDefinitionTemplateNumber', 30), ('Nx', NX), ('Ny', NY),
           ('latitudeOfFirstGridPointInDegrees', 21.138), ('longitudeOfFirstGridPointInDegrees', 237.28),
           ('LaDInDegrees', 38.5), ('LoVInDegrees', 262.5), ('Latin1InDegrees', 38.5), ('Latin2InDegrees', 38.5),
           ('DxInMetres', 3000), ('DyInMetres', 3000), ('jScansPositively', 1)]


def write(name, packing, bits=12, decimal=2):
    h = ec.codes_grib_new_from_samples('GRIB2')
    for k, v in LAMBERT:
        ec.codes_set(h, k, v)
    ec.codes_set(h, 'decimalScaleFactor', decimal)
    ec.codes_set(h, 'bitsPerValue', bits)
    ec.codes_set_values(h, values)
    if packing:
        ec.codes_set(h, 'packingType', packing)
        ec.codes_set_values(h, values)
    path = os.path.join(out, name)
    with open(path, 'wb') as f:
        ec.codes_write(h, f)
    ec.codes_release(h)
    return path


write('bench_simple.grib2', None, bits=16, decimal=2)
write('bench_jpeg.grib2', 'grid_jpeg', bits=16, decimal=2)
template = write('bench_order0.grib2', 'grid_complex_spatial_differencing', bits=16, decimal=2)


def pack(vals, widths):
    """Values of the given widths, bit after bit, padded to an octet."""
    vals = np.asarray(vals, dtype=np.uint64)
    widths = np.asarray(widths, dtype=np.int64)
    bits = np.unpackbits(vals.astype('>u4').view(np.uint8)).reshape(-1, 32)
    keep = np.arange(32)[None, :] >= (32 - widths)[:, None]
    return np.packbits(bits[keep]).tobytes()


def sign_magnitude(v, n):
    return (abs(int(v)) | ((1 << (8 * n - 1)) if v < 0 else 0)).to_bytes(n, 'big')


x = np.round(values * 100).astype(np.int64)
ref = int(x.min())
x -= ref
dd = x.copy()
dd[2:] = x[2:] - 2 * x[1:-1] + x[:-2]
dd[:2] = 0
gmin = int(dd[2:].min())
dd[2:] -= gmin
G = 32
ng = (len(dd) + G - 1) // G
pad = np.concatenate([dd, np.full(ng * G - len(dd), -1)]).reshape(ng, G)
last = len(dd) - (ng - 1) * G
masked = np.where(pad < 0, np.iinfo(np.int64).max, pad)
refs = masked.min(axis=1)
tops = np.where(pad < 0, -1, pad).max(axis=1)
widths = np.array([int(t - r).bit_length() for t, r in zip(tops, refs)])
lengths = np.full(ng, G)
lengths[-1] = last
ref_bits = max(1, int(refs.max()).bit_length())
width_bits = max(1, int(widths.max()).bit_length())
len_bits = max(1, int(G).bit_length())
body = b''.join([sign_magnitude(x[0], 4), sign_magnitude(x[1], 4), sign_magnitude(gmin, 4)])
body += pack(refs, np.full(ng, ref_bits))
body += pack(widths, np.full(ng, width_bits))
body += pack(lengths, np.full(ng, len_bits))
per_value = np.repeat(widths, lengths)
body += pack(dd - np.repeat(refs, lengths), per_value)
sec5 = bytearray(49)
sec5[0:4] = (49).to_bytes(4, 'big')
sec5[4] = 5
sec5[5:9] = len(x).to_bytes(4, 'big')
sec5[9:11] = (3).to_bytes(2, 'big')
sec5[11:15] = np.array([ref], dtype='>f4').tobytes()
sec5[15:17] = sign_magnitude(0, 2)
sec5[17:19] = sign_magnitude(2, 2)
sec5[19] = ref_bits
sec5[21] = 1
sec5[31:35] = int(ng).to_bytes(4, 'big')
sec5[36] = width_bits
sec5[41] = 1
sec5[42:46] = int(last).to_bytes(4, 'big')
sec5[46] = len_bits
sec5[47] = 2
sec5[48] = 4
msg = open(template, 'rb').read()
parts, off = [msg[:16]], 16
while msg[off:off + 4] != b'7777':
    ln = int.from_bytes(msg[off:off + 4], 'big')
    sec = msg[off:off + ln]
    if msg[off + 4] == 5:
        sec = bytes(sec5)
    elif msg[off + 4] == 7:
        sec = (5 + len(body)).to_bytes(4, 'big') + b'\x07' + body
    parts.append(sec)
    off += ln
whole = b''.join(parts) + b'7777'
whole = whole[:8] + len(whole).to_bytes(8, 'big') + whole[16:]
with open(os.path.join(out, 'bench_complex.grib2'), 'wb') as f:
    f.write(whole)
os.remove(template)
