#!/usr/bin/python3
"""Mercator grids whose last longitude lies on, or within a millidegree of, the first one's
meridian, written with ecCodes into a folder in both editions, scanning east and west, with where
every point belongs. For each fixture NAME.gribN it writes NAME.pos: a first line "nx ny turn"
(turn: the columns that go once round the earth, their last one's neighbour the first, else 0), then
one line "lat lon" per point, rows north to south, columns west to east. Prints the fixture names.

Where the points belong:
  eccodes  ecCodes' own positions (it places the points from the first by Di along LaD, and east
           whatever the scanning mode: a westward grid's longitudes are mirrored about the first);
           on an ellipsoid in edition 2, which ecCodes does not place, PROJ's step of Di along LaD;
  corners  the columns spread evenly from the first longitude to the last in the scanning
           direction (where ecCodes, which ignores the last longitude, differs).

    grib_mercator.py folder
"""
import os
import subprocess
import sys

import eccodes as ec
import numpy as np

out = sys.argv[1]
written = []

# Equatorial and polar radii, metres: the sphere both samples name, the IAU 1965 ellipsoid of
# edition 1's flag, WGS84 (edition 2 shape 5).
SPHERE = (6367470.0, 6367470.0)
IAU1965 = (6378160.0, 6356775.0)
WGS84 = (6378137.0, 6356752.3142)


def parallel(earth, lad):
    """The length of the parallel of latitude lad on the earth, metres."""
    a, b = earth
    e2 = 1 - (b / a) ** 2
    phi = np.radians(lad)
    return 2 * np.pi * a * np.cos(phi) / np.sqrt(1 - e2 * np.sin(phi) ** 2)


def proj_step(earth, lad, di):
    """Degrees of longitude di metres span along lad, by PROJ's inverse Mercator."""
    a, b = earth
    r = subprocess.run(['proj', '-I', '-f', '%.12f', '+proj=merc', '+lat_ts=%.12g' % lad, '+a=%.12g' % a,
                        '+b=%.12g' % b], input='%.6f 0\n' % di, capture_output=True, text=True, check=True)
    return float(r.stdout.split()[0])


def proj_rows(earth, lad, la1, dj, ny):
    """Latitudes of ny rows dj metres apart northward from la1, by PROJ's Mercator."""
    a, b = earth
    args = ['+proj=merc', '+lat_ts=%.12g' % lad, '+a=%.12g' % a, '+b=%.12g' % b]
    r = subprocess.run(['proj', '-f', '%.6f'] + args, input='0 %.12f\n' % la1, capture_output=True, text=True,
                       check=True)
    y0 = float(r.stdout.split()[1])
    text = ''.join('0 %.6f\n' % (y0 + j * dj) for j in range(ny))
    r = subprocess.run(['proj', '-I', '-f', '%.12f'] + args, input=text, capture_output=True, text=True, check=True)
    return np.array([float(line.split()[1]) for line in r.stdout.splitlines()])


def storage_order(a, ni, nj, h):
    """Values in scanning order to rows north to south, columns west to east."""
    a = a.reshape(nj, ni)
    if ec.codes_get(h, 'iScansNegatively'):
        a = a[:, ::-1]
    if ec.codes_get(h, 'jScansPositively'):
        a = a[::-1, :]
    return a


def fixture(name, edition, nx, di, lo1, lo2=None, west=False, ny=3, lad=20.0, earth=SPHERE, expect='eccodes',
            turn=0):
    """di in metres (edition 1 keeps whole metres, edition 2 millimetres); lo2 None: where ecCodes
    puts the last column."""
    sets = [('gridDefinitionTemplateNumber', 10)] if edition == 2 else [('dataRepresentationType', 1)]
    if earth is IAU1965:
        sets.append(('earthIsOblate', 1))
    elif earth is WGS84:
        sets.append(('shapeOfTheEarth', 5))
    sets += [('Ni', nx), ('Nj', ny), ('latitudeOfFirstGridPointInDegrees', -10.0),
             ('longitudeOfFirstGridPointInDegrees', lo1 % 360), ('LaDInDegrees', lad), ('jScansPositively', 1),
             ('iScansNegatively', 1 if west else 0)]
    if edition == 1:
        sets += [('DiInMetres', int(round(di))), ('DjInMetres', int(round(di)))]
    else:
        sets += [('Di', int(round(di * 1000))), ('Dj', int(round(di * 1000)))]
    h = ec.codes_grib_new_from_samples('GRIB%d' % edition)
    for k, v in sets:
        ec.codes_set(h, k, v)
    ec.codes_set_values(h, 250.0 + np.arange(nx * ny) % 17)
    di = ec.codes_get(h, 'Di') / (1.0 if edition == 1 else 1000.0)
    first = ec.codes_get(h, 'longitudeOfFirstGridPointInDegrees')
    sign = -1.0 if west else 1.0
    if earth is WGS84:
        # ecCodes here places no grid on an ellipsoid in edition 2.
        step = proj_step(earth, lad, di)
        lons = first + sign * step * np.arange(nx)
        lats = proj_rows(earth, lad, -10.0, di, ny)
        ec.codes_set(h, 'latitudeOfLastGridPointInDegrees', lats[-1])
        lat_rows = lats[::-1]
    else:
        east = ec.codes_get_double_array(h, 'longitudes')[:nx]
        lons = 2 * first - east if west else east
        ec.codes_set(h, 'latitudeOfLastGridPointInDegrees', ec.codes_get_double_array(h, 'latitudes')[-1])
        lat_rows = storage_order(ec.codes_get_double_array(h, 'latitudes'), nx, ny, h)[:, 0]
    ec.codes_set(h, 'longitudeOfLastGridPointInDegrees', (lons[-1] if lo2 is None else lo2) % 360)
    if expect == 'corners':
        last = ec.codes_get(h, 'longitudeOfLastGridPointInDegrees')
        arc = (sign * (last - first)) % 360
        lons = first + sign * arc / (nx - 1) * np.arange(nx)
    lon_cols = lons[::-1] if west else lons
    path = os.path.join(out, '%s.grib%d' % (name, edition))
    with open(path, 'wb') as f:
        ec.codes_write(h, f)
    ec.codes_release(h)
    with open(path + '.pos', 'w') as f:
        f.write('%d %d %d\n' % (nx, ny, turn))
        for lat in lat_rows:
            for lon in lon_cols:
                f.write('%.9f %.9f\n' % (lat, (lon + 180) % 360 - 180))
    written.append(os.path.basename(path))


for edition in (1, 2):
    for west in (False, True):
        w = 'west_' if west else ''
        sign = -1 if west else 1
        # Ten columns of 10 m from 100 E, the last a millidegree short of a turn of nothing: the
        # grid runs from its first longitude to its last, not round the earth.
        fixture('%sten_metres' % w, edition, 10, 10.0, 100.0, west=west)
        # Forty-one columns of 13 m, 0.005 degrees from first to last.
        fixture('%sthirteen_metres' % w, edition, 41, 13.0, 20.0, west=west)
        # One column, its last longitude its first: a grid without width at 20 E. (ecCodes
        # places no column of one scanning west.)
        if not west:
            fixture('one_column', edition, 1, 100000.0, 20.0, lo2=20.0)
        # The last longitude the first's: 41 columns Di apart make a turn (the last one's neighbour
        # the first) within a tenth of a column, either side, or they do not.
        t = parallel(SPHERE, 20.0)
        for cols, tag, turn in [(41 - 0.09, 'within_wide', 41), (41 + 0.09, 'within_narrow', 41),
                                (41 - 0.11, 'outside_wide', 0), (41 + 0.11, 'outside_narrow', 0)]:
            fixture('%sring_%s' % (w, tag), edition, 41, t / cols, -60.0, lo2=-60.0, west=west, turn=turn)
        # 40 steps of Di a turn within a tenth of a step: the last column a whole turn on from
        # the first, on its meridian.
        for steps, tag in [(40 - 0.09, 'wide'), (40 + 0.09, 'narrow')]:
            fixture('%sturn_%s' % (w, tag), edition, 41, t / steps, 100.0, lo2=100.0, west=west)
        # 360 columns of about a degree on the sphere of 6367.47 km: its radius, not another
        # earth's, says whether they make the turn (the system's own sphere of 6371.22 km puts a
        # fifth of a column between them).
        t = parallel(SPHERE, 45.0)
        for cols, turn in [(360 - 0.09, 360), (360 + 0.11, 0)]:
            fixture('%sdegrees_%d' % (w, turn), edition, 360, t / cols, 0.0, lo2=0.0, west=west, ny=2, lad=45.0,
                    turn=turn)
        # The same on an ellipsoid: IAU 1965 in edition 1, WGS84 in edition 2 (the sphere of the
        # same equator is three quarters of a column off).
        earth = IAU1965 if edition == 1 else WGS84
        t = parallel(earth, 45.0)
        for cols, turn in [(360 + 0.09, 360), (360 - 0.11, 0)]:
            fixture('%soblate_%d' % (w, turn), edition, 360, t / cols, 0.0, lo2=0.0, west=west, ny=2, lad=45.0,
                    earth=earth, turn=turn)
        # Rows Dj apart on the ellipsoid are not those of the sphere between the same first and
        # last rows (by up to 0.02 degrees here).
        fixture('%soblate_rows' % w, edition, 5, 100000.0, 20.0, west=west, ny=41, earth=earth)
        if edition == 2:
            # Micro-degrees tell a last longitude a little off the first: within a millidegree it
            # is the first's meridian and Di decides; farther, the grid runs to it.
            t = parallel(SPHERE, 20.0)
            fixture('%snear_within' % w, edition, 41, t / 41, -60.0, lo2=-60.0 + sign * 0.0009, west=west, turn=41)
            fixture('%snear_outside' % w, edition, 41, t / 41, -60.0, lo2=-60.0 + sign * 0.002, west=west,
                    expect='corners')
            fixture('%snear_turn_outside' % w, edition, 41, t / 40, -60.0, lo2=-60.0 + sign * 0.002, west=west,
                    expect='corners')
            fixture('%snear_not_round' % w, edition, 41, t / (41 + 0.11), -60.0, lo2=-60.0 + sign * 0.0005,
                    west=west, expect='corners')
            t = parallel(WGS84, 45.0)
            fixture('%soblate_near_360' % w, edition, 360, t / (360 + 0.09), 0.0, lo2=sign * 0.0005, west=west,
                    ny=2, lad=45.0, earth=WGS84, turn=360)
            fixture('%soblate_near_0' % w, edition, 360, t / (360 - 0.11), 0.0, lo2=sign * 0.0005, west=west,
                    ny=2, lad=45.0, earth=WGS84, expect='corners')

print('\n'.join(written))
