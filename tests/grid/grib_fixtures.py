#!/usr/bin/python3
"""Writes GRIB fixtures with ecCodes, from the samples that libeccodes-tools ships, into a folder:
one file per grid template, product template, packing, bit map and scanning mode that the reader
must agree with ecCodes on. Prints the names written, one a line.

    grib_fixtures.py folder
"""
import os
import sys

import eccodes as ec
import numpy as np

out = sys.argv[1]
written = []

LAMBERT = [('gridDefinitionTemplateNumber', 30), ('Nx', 23), ('Ny', 17),
           ('latitudeOfFirstGridPointInDegrees', 20.0), ('longitudeOfFirstGridPointInDegrees', 250.0),
           ('LaDInDegrees', 25.0), ('LoVInDegrees', 265.0), ('Latin1InDegrees', 25.0),
           ('Latin2InDegrees', 25.0), ('DxInMetres', 40000), ('DyInMetres', 40000), ('jScansPositively', 1)]
MERCATOR = [('gridDefinitionTemplateNumber', 10), ('Ni', 20), ('Nj', 15),
            ('latitudeOfFirstGridPointInDegrees', 10.0), ('longitudeOfFirstGridPointInDegrees', 100.0),
            ('latitudeOfLastGridPointInDegrees', 22.82802768677098),
            ('longitudeOfLastGridPointInDegrees', 118.19380390132277),
            ('LaDInDegrees', 20.0), ('DiInMetres', 100000), ('DjInMetres', 100000), ('jScansPositively', 1)]
POLAR_N = [('Nx', 21), ('Ny', 19), ('latitudeOfFirstGridPointInDegrees', 30.0),
           ('longitudeOfFirstGridPointInDegrees', 240.0), ('LaDInDegrees', 60.0),
           ('orientationOfTheGridInDegrees', 255.0), ('DxInMetres', 100000), ('DyInMetres', 100000),
           ('jScansPositively', 1)]
POLAR_S = [('Nx', 21), ('Ny', 19), ('projectionCentreFlag', 128), ('latitudeOfFirstGridPointInDegrees', -30.0),
           ('longitudeOfFirstGridPointInDegrees', 150.0), ('LaDInDegrees', -60.0),
           ('orientationOfTheGridInDegrees', 180.0), ('DxInMetres', 100000), ('DyInMetres', 100000),
           ('jScansPositively', 1)]
LATLON = [('Ni', 16), ('Nj', 11), ('latitudeOfFirstGridPointInDegrees', 60.0),
          ('longitudeOfFirstGridPointInDegrees', 350.0), ('latitudeOfLastGridPointInDegrees', 40.0),
          ('longitudeOfLastGridPointInDegrees', 20.0), ('iDirectionIncrementInDegrees', 2.0),
          ('jDirectionIncrementInDegrees', 2.0)]


def field(n, seed=0):
    x = np.arange(n)
    return 250.0 + 40.0 * np.sin(x / 7.0 + seed) + 0.01 * x


def make(name, sample, sets, npoints, packing=None, bits=12, values=None, after=(), missing=None, listed=True):
    h = ec.codes_grib_new_from_samples(sample)
    for k, v in sets:
        if isinstance(v, (list, tuple)):
            ec.codes_set_array(h, k, v)
        else:
            ec.codes_set(h, k, v)
    vals = field(npoints) if values is None else np.asarray(values, dtype=float)
    if missing is not None:
        ec.codes_set(h, 'bitmapPresent', 1)
        vals = vals.copy()
        vals[missing] = ec.codes_get(h, 'missingValue')
    ec.codes_set(h, 'bitsPerValue', bits)
    # ecCodes packs a constant field in complex packing only when the values come after the
    # packing, and a new order of spatial differencing only with values set again.
    ec.codes_set_values(h, field(npoints) if packing else vals)
    if packing:
        ec.codes_set(h, 'packingType', packing)
        for k, v in after:
            ec.codes_set(h, k, v)
        ec.codes_set_values(h, vals)
    path = os.path.join(out, name)
    with open(path, 'wb') as f:
        ec.codes_write(h, f)
    ec.codes_release(h)
    if listed:
        written.append(name)


def join(name, parts):
    """One file of the messages of the files named, in their order."""
    with open(os.path.join(out, name), 'wb') as f:
        for part in parts:
            with open(os.path.join(out, part), 'rb') as g:
                f.write(g.read())
    written.append(name)


# Grid templates.
make('grid_latlon.grib2', 'GRIB2', LATLON, 16 * 11)
make('grid_mercator.grib2', 'GRIB2', MERCATOR, 300)
make('grid_polar_north.grib2', 'polar_stereographic_sfc_grib2', POLAR_N, 21 * 19)
make('grid_polar_south.grib2', 'polar_stereographic_sfc_grib2', POLAR_S, 21 * 19)
make('grid_lambert.grib2', 'GRIB2', LAMBERT, 23 * 17)
# Across the date line, from 170E to 188E: the second longitude is not above the first once both
# are brought to -180 to 180.
MERCATOR_DATELINE = [(k, 170.0 if k == 'longitudeOfFirstGridPointInDegrees' else
                      188.19380390132277 if k == 'longitudeOfLastGridPointInDegrees' else v) for k, v in MERCATOR]
make('grid_mercator_dateline.grib2', 'GRIB2', MERCATOR_DATELINE, 300)


# Mercator grids that run east (or west) from their first point over arcs of every length, across
# the date line or not, in both editions. ecCodes places the points from the first one by Di; the
# last point is written where they end (the sphere of radius 6367470 m that both samples name).
def mercator(name, edition, lo1, span, west=False, nx=41, ny=9, lad=20.0, lo2=None):
    di = round(span / (nx - 1) * np.pi / 180 * 6367470.0 * np.cos(np.radians(lad)))
    arc = (nx - 1) * di / (6367470.0 * np.cos(np.radians(lad))) * 180 / np.pi
    if lo2 is None:
        lo2 = (lo1 - arc if west else lo1 + arc) % 360
    kind = [('gridDefinitionTemplateNumber', 10)] if edition == 2 else [('dataRepresentationType', 1)]
    sets = kind + [('Ni', nx), ('Nj', ny), ('latitudeOfFirstGridPointInDegrees', -10.0),
                   ('longitudeOfFirstGridPointInDegrees', lo1), ('LaDInDegrees', lad), ('DiInMetres', di),
                   ('DjInMetres', di), ('jScansPositively', 1), ('iScansNegatively', 1 if west else 0),
                   ('longitudeOfLastGridPointInDegrees', lo2)]
    h = ec.codes_grib_new_from_samples('GRIB%d' % edition)
    for k, v in sets:
        ec.codes_set(h, k, v)
    ec.codes_set_values(h, field(nx * ny))
    # Where ecCodes puts the last row.
    ec.codes_set(h, 'latitudeOfLastGridPointInDegrees', ec.codes_get_double_array(h, 'latitudes')[-1])
    with open(os.path.join(out, name), 'wb') as f:
        ec.codes_write(h, f)
    ec.codes_release(h)
    written.append(name)


for edition in (1, 2):
    for lo1, span, west in [(20.0, 100.0, False), (100.0, 170.0, False), (129.906, 240.8, False),
                            (-60.0, 200.0, False), (300.0, 300.0, False), (10.71, 240.8, True),
                            (170.0, 100.0, True)]:
        mercator('grid_mercator_%s%g_%g.grib%d' % ('west_' if west else '', lo1, span, edition), edition, lo1,
                 span, west)
    # Once round the earth: the last longitude written the same as the first, the last column a whole
    # turn on from the first in the scanning direction.
    for lo1, west in [(20.0, False), (-60.0, False), (100.0, True)]:
        mercator('grid_mercator_round_%s%g.grib%d' % ('west_' if west else '', lo1, edition), edition, lo1, 360.0,
                 west, lo2=lo1 % 360)
# Latitude-longitude grids over more than half the earth, across the date line, run the same way.
for edition in (1, 2):
    make('grid_latlon_240.grib%d' % edition, 'GRIB%d' % edition,
         [('Ni', 13), ('Nj', 5), ('latitudeOfFirstGridPointInDegrees', 40.0),
          ('longitudeOfFirstGridPointInDegrees', 130.0), ('latitudeOfLastGridPointInDegrees', 0.0),
          ('longitudeOfLastGridPointInDegrees', 10.0), ('iDirectionIncrementInDegrees', 20.0),
          ('jDirectionIncrementInDegrees', 10.0)], 13 * 5)
# Rotated latitude-longitude grids in edition 1: read without a map position, in the file's row
# order, whichever way the rows run.
make('grid_rotated.grib1', 'rotated_ll_sfc_grib1', [], 16 * 31)
make('grid_rotated_south_first.grib1', 'rotated_ll_sfc_grib1',
     [('jScansPositively', 1), ('latitudeOfFirstGridPointInDegrees', 0.0),
      ('latitudeOfLastGridPointInDegrees', 60.0)], 16 * 31)
make('grid_latlon.grib1', 'GRIB1', [('Ni', 16), ('Nj', 11), ('latitudeOfFirstGridPointInDegrees', 60.0),
                                     ('longitudeOfFirstGridPointInDegrees', -10.0),
                                     ('latitudeOfLastGridPointInDegrees', 40.0),
                                     ('longitudeOfLastGridPointInDegrees', 20.0),
                                     ('iDirectionIncrementInDegrees', 2.0), ('jDirectionIncrementInDegrees', 2.0)],
     16 * 11)
make('grid_polar.grib1', 'polar_stereographic_sfc_grib1', [], 16 * 31)
make('grid_thinned.grib1', 'reduced_ll_sfc_grib1', [], 313362)
# Thinned rows: rows that go once round the earth (the full row's span and one step make a turn),
# across Greenwich, and rows of a regional grid whose end points lie on the row; the reduced
# Gaussian grid of rows of 20 to 192 points. ecCodes gives each point's longitude.
# (ecCodes takes an edition 2 grid whose last longitude is below its first, once both are in 0 to 360,
# for one that does not go round, and stretches its rows end to end: the edition 2 rows that go
# round start at 10 E.)
PL = [4, 7, 12, 7, 4]
for edition in (1, 2):
    for name, lo1, lo2 in [('round', -40.0 if edition == 1 else 10.0, 290.0 if edition == 1 else 340.0),
                           ('regional', 10.0, 65.0)]:
        make('grid_thinned_%s.grib%d' % (name, edition), 'reduced_ll_sfc_grib%d' % edition,
             [('Nj', len(PL)), ('pl', PL), ('latitudeOfFirstGridPointInDegrees', 60.0),
              ('longitudeOfFirstGridPointInDegrees', lo1), ('latitudeOfLastGridPointInDegrees', 20.0),
              ('longitudeOfLastGridPointInDegrees', lo2), ('jDirectionIncrementInDegrees', 10.0)], sum(PL))
make('grid_gaussian_reduced.grib1', 'reduced_gg_pl_48_grib1', [], 13280)
# Packings, on the Lambert grid.
n = 23 * 17
make('pack_simple.grib2', 'GRIB2', LAMBERT, n, bits=16)
make('pack_complex.grib2', 'GRIB2', LAMBERT, n, packing='grid_complex')
make('pack_spatial1.grib2', 'GRIB2', LAMBERT, n, packing='grid_complex_spatial_differencing',
     after=[('orderOfSpatialDifferencing', 1)])
make('pack_spatial2.grib2', 'GRIB2', LAMBERT, n, packing='grid_complex_spatial_differencing',
     after=[('orderOfSpatialDifferencing', 2)])
make('pack_jpeg.grib2', 'GRIB2', LAMBERT, n, packing='grid_jpeg')
make('pack_constant_simple.grib2', 'GRIB2', LAMBERT, n, values=np.full(n, 273.5))
make('pack_constant_complex.grib2', 'GRIB2', LAMBERT, n, values=np.full(n, 273.5),
     packing='grid_complex_spatial_differencing')
make('pack_constant_jpeg.grib2', 'GRIB2', LAMBERT, n, values=np.full(n, 273.5), packing='grid_jpeg')
# Packings the reader does not unpack, among fields it reads, as a model run's file holds them: each
# such field is delivered without values and the scan goes on.
# (ecCodes' PNG writer here fails on some widths, among them 12 and 16 bits; 8 bits it writes.)
for packing in ('grid_png', 'grid_ieee', 'grid_ccsds'):
    make('unread_%s.grib2' % packing, 'GRIB2', LAMBERT, n, packing=packing, bits=8, listed=False)
join('scan_past_png.grib2', ['grid_latlon.grib2', 'pack_complex.grib2', 'unread_grid_png.grib2', 'pack_jpeg.grib2',
                             'grid_latlon.grib1'])
join('scan_past_ieee_ccsds.grib2', ['unread_grid_ieee.grib2', 'pack_simple.grib2', 'unread_grid_ccsds.grib2',
                                    'grid_mercator.grib2'])
# Bit maps.
holes = [0, 1, 5, 40, 41, 42, 200, n - 1]
make('bitmap_simple.grib2', 'GRIB2', LAMBERT, n, missing=holes)
make('bitmap_complex.grib2', 'GRIB2', LAMBERT, n, missing=holes, packing='grid_complex_spatial_differencing',
     after=[('orderOfSpatialDifferencing', 2)])
make('bitmap_jpeg.grib2', 'GRIB2', LAMBERT, n, missing=holes, packing='grid_jpeg')
LATLON1 = [('Ni', 16), ('Nj', 11), ('latitudeOfFirstGridPointInDegrees', 60.0),
           ('longitudeOfFirstGridPointInDegrees', -10.0), ('latitudeOfLastGridPointInDegrees', 40.0),
           ('longitudeOfLastGridPointInDegrees', 20.0), ('iDirectionIncrementInDegrees', 2.0),
           ('jDirectionIncrementInDegrees', 2.0)]
make('bitmap.grib1', 'GRIB1', LATLON1, 16 * 11, missing=[0, 3, 17, 175])
# Scanning modes.
for name, flags in [('scan_south_first', [('jScansPositively', 1)]),
                    ('scan_westward', [('iScansNegatively', 1)]),
                    ('scan_columns', [('jPointsAreConsecutive', 1)]),
                    ('scan_alternate', [('alternativeRowScanning', 1)]),
                    ('scan_all', [('iScansNegatively', 1), ('jScansPositively', 1), ('jPointsAreConsecutive', 1)])]:
    north = [('latitudeOfFirstGridPointInDegrees', 0.0), ('latitudeOfLastGridPointInDegrees', 6.0)] \
        if ('jScansPositively', 1) in flags else []
    make(name + '.grib2', 'GRIB2', [('Ni', 6), ('Nj', 4), ('jDirectionIncrementInDegrees', 2.0)] + north + flags, 24)
# Product templates.
base = LAMBERT
make('product_4_0.grib2', 'GRIB2', base + [('typeOfFirstFixedSurface', 100), ('scaleFactorOfFirstFixedSurface', 0),
                                           ('scaledValueOfFirstFixedSurface', 50000), ('forecastTime', 6)], n)
make('product_4_1.grib2', 'GRIB2', base + [('productDefinitionTemplateNumber', 1), ('typeOfEnsembleForecast', 3),
                                           ('perturbationNumber', 4), ('forecastTime', 12)], n)
make('product_4_2.grib2', 'GRIB2', base + [('productDefinitionTemplateNumber', 2), ('derivedForecast', 1),
                                           ('numberOfForecastsInEnsemble', 20)], n)
make('product_4_5.grib2', 'GRIB2', base + [('productDefinitionTemplateNumber', 5), ('probabilityType', 1),
                                           ('scaleFactorOfUpperLimit', 3), ('scaledValueOfUpperLimit', 254)], n)
make('product_4_8.grib2', 'GRIB2', base + [('productDefinitionTemplateNumber', 8), ('typeOfStatisticalProcessing', 1),
                                           ('forecastTime', 6), ('lengthOfTimeRange', 6)], n)
make('product_4_9.grib2', 'GRIB2', base + [('productDefinitionTemplateNumber', 9), ('probabilityType', 1),
                                           ('typeOfStatisticalProcessing', 1), ('forecastTime', 0),
                                           ('lengthOfTimeRange', 12), ('scaleFactorOfUpperLimit', 0),
                                           ('scaledValueOfUpperLimit', 5)], n)
make('product_4_11.grib2', 'GRIB2', base + [('productDefinitionTemplateNumber', 11), ('typeOfEnsembleForecast', 2),
                                            ('perturbationNumber', 3), ('typeOfStatisticalProcessing', 0),
                                            ('forecastTime', 3), ('lengthOfTimeRange', 3)], n)
make('product_4_12.grib2', 'GRIB2', base + [('productDefinitionTemplateNumber', 12), ('derivedForecast', 2),
                                            ('typeOfStatisticalProcessing', 2), ('forecastTime', 0),
                                            ('lengthOfTimeRange', 24)], n)
make('level_layer.grib2', 'GRIB2', base + [('typeOfFirstFixedSurface', 108), ('scaleFactorOfFirstFixedSurface', 0),
                                           ('scaledValueOfFirstFixedSurface', 3000),
                                           ('typeOfSecondFixedSurface', 108), ('scaleFactorOfSecondFixedSurface', 0),
                                           ('scaledValueOfSecondFixedSurface', 0)], n)
make('level_depth.grib2', 'GRIB2', base + [('typeOfFirstFixedSurface', 106), ('scaleFactorOfFirstFixedSurface', 2),
                                           ('scaledValueOfFirstFixedSurface', 10),
                                           ('typeOfSecondFixedSurface', 100), ('scaleFactorOfSecondFixedSurface', 0),
                                           ('scaledValueOfSecondFixedSurface', 50000)], n)


# Spatial differencing of order 1 and 2: ecCodes here writes order 0 only, so these data sections
# are built by hand from the WMO layout (template 5.3 and 7.3) inside a message ecCodes wrote, and
# ecCodes' own decoder is the judge of them.
class Bits:
    def __init__(self):
        self.bits = []

    def put(self, v, width):
        self.bits += [(int(v) >> (width - 1 - i)) & 1 for i in range(width)]

    def align(self):
        self.bits += [0] * (-len(self.bits) % 8)

    def octets(self):
        self.align()
        return bytes(int(''.join(map(str, self.bits[i:i + 8])), 2) for i in range(0, len(self.bits), 8))


def sign_magnitude(v, n):
    return (abs(v) | ((1 << (8 * n - 1)) if v < 0 else 0)).to_bytes(n, 'big')


def width_of(v):
    return int(v).bit_length()


def spatial_message(name, order, template_file, values, group=10, extra=2):
    x = np.round(np.asarray(values) * 10).astype(np.int64)  # decimal scale 1
    ref = int(x.min())
    x = x - ref
    d = x.copy()
    if order == 1:
        d[1:] = x[1:] - x[:-1]
    else:
        d[2:] = x[2:] - 2 * x[1:-1] + x[:-2]
    d[:order] = 0
    gmin = int(d[order:].min())
    d[order:] -= gmin
    groups = [d[i:i + group] for i in range(0, len(d), group)]
    refs = [int(g.min()) for g in groups]
    widths = [width_of(int(g.max()) - r) for g, r in zip(groups, refs)]
    ref_bits = max(1, max(width_of(r) for r in refs))
    width_bits = max(1, width_of(max(widths)))
    len_bits = width_of(group)
    sec7 = bytearray()
    for v in [int(x[0])] + ([int(x[1])] if order == 2 else []) + [gmin]:
        sec7 += sign_magnitude(v, extra)
    b = Bits()
    for r in refs:
        b.put(r, ref_bits)
    sec7 += b.octets()
    b = Bits()
    for w in widths:
        b.put(w, width_bits)
    sec7 += b.octets()
    b = Bits()
    for g in groups:
        b.put(len(g), len_bits)
    sec7 += b.octets()
    b = Bits()
    for g, r, w in zip(groups, refs, widths):
        for v in g:
            b.put(int(v) - r, w)
    sec7 += b.octets()
    sec5 = bytearray(49)
    sec5[0:4] = (49).to_bytes(4, 'big')
    sec5[4] = 5
    sec5[5:9] = len(x).to_bytes(4, 'big')
    sec5[9:11] = (3).to_bytes(2, 'big')
    sec5[11:15] = np.array([ref], dtype='>f4').tobytes()
    sec5[15:17] = sign_magnitude(0, 2)
    sec5[17:19] = sign_magnitude(1, 2)
    sec5[19] = ref_bits
    sec5[21] = 1
    sec5[31:35] = len(groups).to_bytes(4, 'big')
    sec5[36] = width_bits
    sec5[41] = 1
    sec5[42:46] = len(groups[-1]).to_bytes(4, 'big')
    sec5[46] = len_bits
    sec5[47] = order
    sec5[48] = extra
    msg = open(os.path.join(out, template_file), 'rb').read()
    parts, off = [msg[:16]], 16
    while msg[off:off + 4] != b'7777':
        ln = int.from_bytes(msg[off:off + 4], 'big')
        num = msg[off + 4]
        sec = msg[off:off + ln]
        if num == 5:
            sec = bytes(sec5)
        elif num == 7:
            sec = (5 + len(sec7)).to_bytes(4, 'big') + b'\x07' + bytes(sec7)
        parts.append(sec)
        off += ln
    body = b''.join(parts) + b'7777'
    body = body[:8] + len(body).to_bytes(8, 'big') + body[16:]
    with open(os.path.join(out, name), 'wb') as f:
        f.write(body)
    written.append(name)


spatial_message('pack_spatial_order1.grib2', 1, 'pack_constant_complex.grib2', field(n))
spatial_message('pack_spatial_order2.grib2', 2, 'pack_constant_complex.grib2', field(n, 1.5))
spatial_message('pack_spatial_negative.grib2', 2, 'pack_constant_complex.grib2', -40 + 3 * np.cos(np.arange(n) / 3.0))

print('\n'.join(written))
