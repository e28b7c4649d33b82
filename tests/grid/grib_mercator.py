#!/usr/bin/python3
"""Mercator grids whose last longitude lies on, or within a millidegree of, the first one's
meridian, written with ecCodes into a folder in both editions, scanning east and west, with where
every point belongs. For each fixture NAME.gribN it writes NAME.pos: a first line "nx ny turn"
(turn: the columns that go once round the earth, their last one's neighbour the first, else 0), then
one line "lat lon" per point, rows north to south, columns west to east. Prints the fixture names.

A first line may end in a fourth number: how far, in degrees, a point may lie from where it belongs
(else a thousandth).

Where the points belong:
  eccodes  ecCodes' own positions (it places the points from the first by Di along LaD, and east
           whatever the scanning mode: a westward grid's longitudes are mirrored about the first);
           on an ellipsoid, or on an earth given by its radius or axes, in edition 2, PROJ's step of
           Di along LaD and its rows Dj apart;
  corners  the columns spread evenly from the first longitude to the last in the scanning
           direction (where ecCodes, which ignores the last longitude, differs);
  turn     the columns a turn divided by the grid's steps apart (nx, or nx - 1 given as steps=),
           the increment before it was rounded to the unit the edition keeps it in.

The fixtures come in groups, one written per run:
  meridian  (the default) a last longitude on or near the first one's meridian, and rows Dj apart
            on an ellipsoid;
  rounded   grids of thousands of columns whose Di, rounded as stored, misses the turn by more
            than a tenth of a step, and grids whose last longitude is the first's that do not go
            round;
  earth     the earth of the message: edition 2's axes in kilometres, a radius with a scale factor,
            and edition 1's IAU 1965 ellipsoid at the edge of a turn;
  rows      rows whose last latitude is the first's, stored north to south;
  millimetre  edition 2 grids of 100,000 columns at the edge of what Di's rounding to millimetres
            allows.

    grib_mercator.py folder [group]
"""
import os
import subprocess
import sys

import eccodes as ec
import numpy as np

out = sys.argv[1]
group = sys.argv[2] if len(sys.argv) > 2 else 'meridian'
written = []

# Equatorial and polar radii, metres: the sphere both samples name, the IAU 1965 ellipsoid of
# edition 1's flag, WGS84 (edition 2 shape 5).
SPHERE = (6367470.0, 6367470.0)
IAU1965 = (6378160.0, 6356775.0)
WGS84 = (6378137.0, 6356752.3142)
SPHERE6 = (6371229.0, 6371229.0)  # edition 2 shape 6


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
            turn=0, shape=None, la1=-10.0, north=False, la2=None, dj=None, steps=None, tol=None):
    """di and dj (else di) in metres (edition 1 keeps whole metres, edition 2 millimetres); lo2 None:
    where ecCodes puts the last column; la2 None: where the last row lies. shape: the edition 2
    keys that name earth (else those of the earths above); north: rows stored north to south."""
    dj = di if dj is None else dj
    sets = [('gridDefinitionTemplateNumber', 10)] if edition == 2 else [('dataRepresentationType', 1)]
    if shape is not None:
        sets += shape
    elif earth is IAU1965:
        sets.append(('earthIsOblate', 1))
    elif earth is WGS84:
        sets.append(('shapeOfTheEarth', 5))
    elif earth is SPHERE6:
        sets.append(('shapeOfTheEarth', 6))
    sets += [('Ni', nx), ('Nj', ny), ('latitudeOfFirstGridPointInDegrees', la1),
             ('longitudeOfFirstGridPointInDegrees', lo1 % 360), ('LaDInDegrees', lad),
             ('jScansPositively', 0 if north else 1), ('iScansNegatively', 1 if west else 0)]
    if edition == 1:
        sets += [('DiInMetres', int(round(di))), ('DjInMetres', int(round(dj)))]
    else:
        sets += [('Di', int(round(di * 1000))), ('Dj', int(round(dj * 1000)))]
    h = ec.codes_grib_new_from_samples('GRIB%d' % edition)
    for k, v in sets:
        ec.codes_set(h, k, v)
    ec.codes_set_values(h, 250.0 + np.arange(nx * ny) % 17)
    unit = 1.0 if edition == 1 else 1000.0
    di = ec.codes_get(h, 'Di') / unit
    dj = ec.codes_get(h, 'Dj') / unit
    first = ec.codes_get(h, 'longitudeOfFirstGridPointInDegrees')
    first_lat = ec.codes_get(h, 'latitudeOfFirstGridPointInDegrees')
    sign = -1.0 if west else 1.0
    if edition == 2 and (shape is not None or earth[0] != earth[1]):
        # ecCodes here places no grid on an ellipsoid in edition 2: PROJ on the earth the keys name.
        step = proj_step(earth, lad, di)
        lons = first + sign * step * np.arange(nx)
        lats = proj_rows(earth, lad, first_lat, -dj if north else dj, ny)
        lat_rows = lats if north else lats[::-1]
        last_lat = lats[-1]
    elif la2 is not None or north:
        # Rows whose last latitude is written as the first's: Dj apart by PROJ.
        lats = proj_rows(earth, lad, first_lat, -dj if north else dj, ny)
        east = ec.codes_get_double_array(h, 'longitudes')[:nx]
        lons = 2 * first - east if west else east
        lat_rows = lats if north else lats[::-1]
        last_lat = lats[-1]
    else:
        east = ec.codes_get_double_array(h, 'longitudes')[:nx]
        lons = 2 * first - east if west else east
        last_lat = ec.codes_get_double_array(h, 'latitudes')[-1]
        lat_rows = storage_order(ec.codes_get_double_array(h, 'latitudes'), nx, ny, h)[:, 0]
    ec.codes_set(h, 'latitudeOfLastGridPointInDegrees', last_lat if la2 is None else la2)
    ec.codes_set(h, 'longitudeOfLastGridPointInDegrees', (lons[-1] if lo2 is None else lo2) % 360)
    if expect == 'corners':
        last = ec.codes_get(h, 'longitudeOfLastGridPointInDegrees')
        arc = (sign * (last - first)) % 360
        lons = first + sign * arc / (nx - 1) * np.arange(nx)
    elif expect == 'turn':
        lons = first + sign * 360.0 / (nx if steps is None else steps) * np.arange(nx)
    lon_cols = lons[::-1] if west else lons
    path = os.path.join(out, '%s.grib%d' % (name, edition))
    with open(path, 'wb') as f:
        ec.codes_write(h, f)
    ec.codes_release(h)
    with open(path + '.pos', 'w') as f:
        f.write('%d %d %d%s\n' % (nx, ny, turn, '' if tol is None else ' %g' % tol))
        f.write(''.join('%.9f %.9f\n' % (lat, (lon + 180) % 360 - 180) for lat in lat_rows for lon in lon_cols))
    written.append(os.path.basename(path))

for edition in (1, 2) if group == 'meridian' else ():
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


def rounded_latitude(earth, steps, unit, lad, low, high):
    """The first latitude of true scale from lad on, by millidegrees, where Di, a turn divided by
    steps and rounded to unit metres, misses the turn in those steps by low to high of a step;
    answers it and the rounded Di."""
    for i in range(100000):
        lat = lad + i * 0.001
        t = parallel(earth, lat)
        di = round(t / steps / unit) * unit
        if low <= abs(steps * di - t) / di <= high:
            return lat, di
    raise SystemExit('no latitude from %g where Di misses the turn by %g to %g of a step' % (lad, low, high))


def goes_round(earth, lad, di, nx, unit):
    """Whether columns di metres apart along lad make a turn in nx columns or nx - 1 steps within a
    tenth of a step and di's rounding to unit metres over the steps."""
    t = parallel(earth, lad)
    return any(abs(k * di - t) <= 0.1 * di + k * unit / 2 for k in (nx, nx - 1))


if group == 'rounded':
    # Edition 1 keeps Di in whole metres: 3600 columns 5.6 km apart at 60 degrees, rounded, miss the
    # turn by up to a third of a step over their steps (its rounding over them, 1.8 km). A global
    # grid: on the IAU 1965 ellipsoid at 60 N from 330 E, the last column the first's meridian, Di
    # 5581.571 m written 5582, 0.277 of a step past the turn in 3599 steps. Edition 2 keeps
    # millimetres: the same comes of 150,000 columns.
    cases = [(1, IAU1965, 3600, 1.0, 60.0, 'ellipsoid'), (1, SPHERE, 3600, 1.0, 60.0, 'sphere'),
             (2, SPHERE6, 150000, 0.001, 0.0, 'sphere'), (2, WGS84, 150000, 0.001, 0.0, 'ellipsoid')]
    for edition, earth, nx, unit, lad, tag in cases:
        ny = 2 if edition == 1 else 1
        for steps, form in [(nx - 1, 'steps'), (nx, 'columns')]:
            lat, di = rounded_latitude(earth, steps, unit, lad, 0.15, 0.28)
            if edition == 1 and earth is IAU1965 and steps == nx - 1:
                assert (lat, di) == (60.0, 5582), (lat, di)
            # The columns divide the turn: the last one on the first one's meridian (steps), or
            # its neighbour (columns, which then go round).
            for west in (False, True):
                fixture('rounded_%s%s_%s' % ('west_' if west else '', tag, form), edition, nx, di, 330.0,
                        lo2=330.0, west=west, ny=ny, lad=lat, earth=earth, expect='turn', steps=steps,
                        turn=nx if steps == nx else 0)
            if edition == 1:
                # A few metres more or less are more than the rounding: the grid does not go round
                # (in neither form: a metre over 3600 steps is most of a step), and its columns
                # stand Di apart, past the turn or short of it.
                for sign, name in [(1, 'long'), (-1, 'short')]:
                    more = 2
                    while goes_round(earth, lat, di + sign * more, nx, unit):
                        more += 1
                    fixture('rounded_%s_%s_%s' % (tag, form, name), edition, nx, di + sign * more, 330.0,
                            lo2=330.0, ny=ny, lad=lat, earth=earth)
    # 360 columns whose last longitude is the first's (10 E), Di along 20 N on the sphere of
    # 6371.229 km (edition 2 shape 6; edition 1's own sphere) a turn divided by 359 or 360 steps and a
    # little more: within a tenth of a step they go round, Di apart from the first; past it they do
    # not, the columns Di apart all the same, past the turn or short of it.
    for edition, earth in [(1, SPHERE), (2, SPHERE6)]:
        t = parallel(earth, 20.0)
        for steps in (359, 360):
            for past in (0.09, -0.09, 0.12, -0.12, 0.30, -0.30):
                turn = 360 if steps == 360 and abs(past) < 0.1 else 0
                fixture('apart_%d_%+.2f' % (steps, past), edition, 360, t / (steps + past), 10.0, lo2=10.0, ny=2,
                        lad=20.0, earth=earth, turn=turn)

if group == 'earth':
    # Edition 2's axes given in kilometres (shape 3), and a radius given with a scale factor of 1
    # (shape 1): 90 columns Di apart along 30 N make the turn on that earth and no other.
    km = [('shapeOfTheEarth', 3), ('scaleFactorOfEarthMajorAxis', 3), ('scaledValueOfEarthMajorAxis', 6378137),
          ('scaleFactorOfEarthMinorAxis', 3), ('scaledValueOfEarthMinorAxis', 6356752)]
    radius = [('shapeOfTheEarth', 1), ('scaleFactorOfRadiusOfSphericalEarth', 1),
              ('scaledValueOfRadiusOfSphericalEarth', 63712290)]
    for name, shape, earth in [('axes_km', km, (6378137.0, 6356752.0)), ('radius_scaled', radius, SPHERE6)]:
        for west in (False, True):
            fixture('%s%s' % ('west_' if west else '', name), 2, 90, parallel(earth, 30.0) / 90, 0.0, lo2=0.0,
                    west=west, lad=30.0, earth=earth, shape=shape, turn=90)
    # Edition 1's IAU 1965 ellipsoid (6378.160 and 6356.775 km): 50 columns along 45 N whose Di in
    # whole metres misses the turn, over it and under it, by 15 to 25 m less than a tenth of a step
    # and Di's rounding over the steps (25 m). They go round, the columns dividing the turn; a minor
    # axis 20 m off moves the parallel by 44.5 m, and they would not.
    t = parallel(IAU1965, 45.0)
    for name, di in [('iau_over', (t + 25) // 49.9), ('iau_under', -(-(t - 25) // 50.1))]:
        miss = abs(50 * di - t)
        assert 0.1 * di + 25 - 25 <= miss <= 0.1 * di + 25 - 15, (name, di, miss - 0.1 * di - 25)
        fixture(name, 1, 50, di, 100.0, lo2=100.0, ny=2, lad=45.0, earth=IAU1965, expect='turn', turn=50)

if group == 'rows':
    # Rows 10 m apart whose last latitude is written as the first's (10 N; edition 1's millidegrees
    # lose the difference): they stand Dj apart in the scanning direction, stored north to south or
    # south to north. Points to a fiftieth of a row; the columns run to the last longitude, which
    # edition 1 keeps in millidegrees.
    for edition in (1, 2):
        for north in (True, False):
            fixture('flat_rows_%s' % ('south' if north else 'north'), edition, 5, 100000.0, 20.0, ny=3, dj=10.0,
                    la1=10.0, la2=10.0, north=north, expect='corners', tol=2e-6)

if group == 'millimetre':
    # Edition 2 keeps Di in millimetres, so Di may be off by half a millimetre a step: over 100,000
    # columns that comes to 50 m, and a tenth of a step to 40 m more. Along the equator of the sphere
    # of 6371.229 km (shape 6, a turn of 40,031,612.4 m), 100,000 columns of Di 400.315 m miss the
    # turn by 112.4 m, past both (a whole millimetre a step would let them through): the columns
    # stand Di apart from 330 E, however close they come to it again. A millimetre more misses it
    # by 12.4 m, within a tenth of a step: the grid goes round, Di apart; a millimetre less by
    # 212.4 m, and it does not.
    nx = 100000
    for di, turn in [(400.314, 0), (400.315, 0), (400.316, nx)]:
        assert goes_round(SPHERE6, 0.0, di, nx, 0.001) == (turn > 0), di
        assert goes_round(SPHERE6, 0.0, di, nx, 0.002) == (di > 400.3145), di
        for west in (False, True):
            fixture('mm_%s%d' % ('west_' if west else '', round(di * 1000)), 2, nx, di, 330.0, lo2=330.0, west=west,
                    ny=1, lad=0.0, earth=SPHERE6, turn=turn)

print('\n'.join(written))
