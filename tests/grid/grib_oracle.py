#!/usr/bin/python3
"""Compares the fields that GribFields prints for a GRIB file with what ecCodes reads from it:
reference date, forecast time, level, grid size, corners and the middle column of the first and
last rows, and every value within half the packing precision. Prints one line per disagreement and exits 1 when there is any.

    grib_oracle.py GribFields file.grib [max_fields]
"""
import subprocess
import sys

import eccodes as ec
import numpy as np

MISS = -9999.0
# Packings whose values the reader does not read: such a field comes described, without values.
NOT_READ = ('grid_png', 'grid_ccsds', 'grid_ieee', 'grid_second_order', 'spectral_simple', 'spectral_complex')
# Edition 1 grids the reader places on a map; the others it reads in the file's order, without one.
PLACED1 = ('regular_ll', 'reduced_ll', 'mercator', 'lambert', 'polar_stereographic')


def parse_dump(text):
    fields, cur, rows = [], None, None
    for line in text.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == 'field':
            cur = {'corners': {}, 'middle': {}}
            fields.append(cur)
            rows = None
        elif rows is not None:
            rows.append([float(x) for x in w])
        elif w[0] == 'values':
            rows = cur['values'] = []
        elif w[0] == 'novalues':
            cur['novalues'] = True
        elif w[0] == 'corner':
            cur['corners'][int(w[1])] = (float(w[2]), float(w[3]))
        elif w[0] == 'middle':
            cur['middle'][int(w[1])] = (float(w[2]), float(w[3]))
        else:
            cur[w[0]] = [float(x) for x in w[1:]]
    return fields


def storage_order(a, ni, nj, h, alternate=True):
    """Values in scanning order to rows north to south, columns west to east. ecCodes' own
    coordinates do not follow alternating rows, so they are turned with alternate False."""
    alternate = alternate and ec.codes_get(h, 'alternativeRowScanning')
    if ec.codes_get(h, 'jPointsAreConsecutive'):
        a = a.reshape(ni, nj).T.copy()
        if alternate:
            a[:, 1::2] = a[::-1, 1::2]
    else:
        a = a.reshape(nj, ni).copy()
        if alternate:
            a[1::2, :] = a[1::2, ::-1]
    if ec.codes_get(h, 'iScansNegatively'):
        a = a[:, ::-1]
    if ec.codes_get(h, 'jScansPositively'):
        a = a[::-1, :]
    return a


def reduced_rows(values, lons, pl):
    """Rows of pl[i] points, at the longitudes ecCodes gives them, read at the longitudes of the
    columns (those of a row of max(pl) points): each column takes the value linear between the two
    points either side of it; on rows that go round the earth the last point neighbours the
    first."""
    nx = max(pl)
    starts = np.concatenate([[0], np.cumsum(pl)])
    full = int(np.argmax(np.asarray(pl) == nx))
    cols = lons[starts[full]:starts[full] + nx]
    c0 = cols[0]

    def east_of_c0(x):
        return np.mod(np.asarray(x) - c0 + 1e-7, 360.0) - 1e-7

    at = east_of_c0(cols)
    step = at[-1] / (nx - 1) if nx > 1 else 0.0
    round_rows = nx > 1 and abs(at[-1] + step - 360.0) <= 0.1 * step
    out = []
    for i, n in enumerate(pl):
        row = np.asarray(values[starts[i]:starts[i] + n], dtype=float)
        if n == 0:
            out.append(np.full(nx, MISS))
            continue
        if n == 1 or nx == 1:
            out.append(np.full(nx, row[0]))
            continue
        x = east_of_c0(lons[starts[i]:starts[i] + n])
        if round_rows:
            x = np.append(x, x[0] + 360.0)
            row = np.append(row, row[0])
        k = np.clip(np.searchsorted(x, at, side='right') - 1, 0, len(x) - 2)
        f = np.clip((at - x[k]) / (x[k + 1] - x[k]), 0.0, 1.0)
        a, b = row[k], row[k + 1]
        # A column on a point takes the point alone, whichever side rounding put it.
        on_b = f > 1 - 1e-9
        a = np.where(on_b, b, a)
        f[on_b | (f < 1e-9)] = 0.0
        r = (1 - f) * a + f * np.where(f > 0, b, 0.0)
        r[(a == MISS) | ((f > 0) & (b == MISS))] = MISS
        out.append(r)
    return np.array(out)


def grib1_level(h):
    t = ec.codes_get_long(h, 'indicatorOfTypeOfLevel')
    simple = {100: 100, 102: 101, 103: 102, 105: 103, 107: 104, 109: 105, 111: 106, 113: 107,
              115: 108, 119: 111}
    if t in simple:
        v = ec.codes_get(h, 'level')
        if t in (107, 119):
            v = v / 10000.0
        if t == 102:
            v = 0
        return (simple[t], v), None
    layers = {101: (100, 10), 104: (102, 100), 106: (103, 100), 108: (104, 0.01), 112: (106, 1),
              114: (107, 1), 116: (108, 1), 120: (111, 0.01)}
    if t in layers:
        typ, f = layers[t]
        a, b = ec.codes_get(h, 'topLevel'), ec.codes_get(h, 'bottomLevel')
        if t == 114:
            a, b = 475 - a, 475 - b
        return (typ, a * f), (typ, b * f)
    # Other level types keep the first value octet alone.
    return (t, ec.codes_get(h, 'level') >> 8), None


def grib2_surface(h, which):
    t = ec.codes_get_long(h, 'typeOf%sFixedSurface' % which)
    if t == 255:
        return None
    if ec.codes_is_missing(h, 'scaledValueOf%sFixedSurface' % which) or \
            ec.codes_is_missing(h, 'scaleFactorOf%sFixedSurface' % which):
        return (t, MISS)
    v = ec.codes_get(h, 'scaledValueOf%sFixedSurface' % which) * \
        10.0 ** -ec.codes_get(h, 'scaleFactorOf%sFixedSurface' % which)
    v = {100: v / 100, 108: v / 100, 106: v * 100, 109: v * 1e6}.get(t, v)
    return (t, v)


def close(a, b, tol):
    return abs(a - b) <= tol + 1e-5 * max(abs(a), abs(b))


def main():
    prog, path = sys.argv[1], sys.argv[2]
    dump = subprocess.run([prog, path], capture_output=True, text=True)
    mine = parse_dump(dump.stdout)
    errors = []
    k = 0
    # Edition 2 messages of several fields, field by field as the reader gives them.
    ec.codes_grib_multi_support_on()
    with open(path, 'rb') as f:
        while True:
            h = ec.codes_grib_new_from_file(f)
            if h is None:
                break
            try:
                if k >= len(mine):
                    errors.append('field %d: missing from the reader' % k)
                    k += 1
                    continue
                m = mine[k]
                where = 'field %d' % k
                k += 1
                date, time = ec.codes_get(h, 'dataDate'), ec.codes_get(h, 'dataTime')
                want = [date // 10000, date // 100 % 100, date % 100, time // 100, time % 100]
                if [int(x) for x in m['date']] != want:
                    errors.append('%s: date %s, ecCodes %s' % (where, m['date'], want))
                # Forecast time in hours.
                ec.codes_set(h, 'stepUnits', 1)
                kind = ec.codes_get(h, 'stepType')
                s0, s1 = ec.codes_get(h, 'startStep'), ec.codes_get(h, 'endStep')
                ftype, unit, t1, t2 = m['fore']
                scale = {0: 1 / 60.0, 1: 1, 2: 24}.get(int(unit), 1)
                kinds = {0: 'instant', 1: 'instant', 2: 'range', 3: 'avg', 4: 'accum', 5: 'diff', 6: 'max',
                         7: 'min'}
                mk = kinds.get(int(ftype), '?')
                if mk == 'instant':
                    ok = kind == 'instant' and close(t1 * scale, s0, 0.01)
                else:
                    ok = kind == mk and close(t1 * scale, s0, 0.01) and close(t2 * scale, s1, 0.01)
                if not ok:
                    errors.append('%s: forecast %s, ecCodes %s %s-%s' % (where, m['fore'], kind, s0, s1))
                # Level, ends compared without their order.
                if ec.codes_get(h, 'edition') == 1:
                    e1, e2 = grib1_level(h)
                else:
                    e1, e2 = grib2_surface(h, 'First'), grib2_surface(h, 'Second')
                l = m['level']
                got = sorted([(int(l[0]), l[1])] + ([(int(l[2]), l[3])] if l[2] != MISS else []))
                exp = sorted([e1] + ([e2] if e2 else []))
                if len(got) != len(exp) or any(a[0] != b[0] or not close(a[1], b[1], 1e-3)
                                               for a, b in zip(got, exp)):
                    errors.append('%s: level %s, ecCodes %s' % (where, l, exp))
                # Grid and values.
                vals = ec.codes_get_double_array(h, 'values')
                lats = ec.codes_get_double_array(h, 'latitudes')
                lons = ec.codes_get_double_array(h, 'longitudes')
                if ec.codes_get(h, 'bitmapPresent'):
                    missing = ec.codes_get(h, 'missingValue')
                    vals = np.where(vals == missing, MISS, vals)
                nx, ny = int(m['size'][0]), int(m['size'][1])
                packing = ec.codes_get(h, 'packingType')
                if packing in NOT_READ or 'novalues' in m:
                    if packing not in NOT_READ or 'novalues' not in m:
                        errors.append('%s: %s packing, values %s' % (where, packing,
                                                                     'not read' if 'novalues' in m else 'read'))
                    continue
                placed = ec.codes_get(h, 'edition') == 2 or ec.codes_get(h, 'gridType') in PLACED1
                reduced = ec.codes_is_defined(h, 'pl') and ec.codes_get(h, 'gridType').startswith('reduced')
                middle = None
                if reduced:
                    pl = ec.codes_get_long_array(h, 'pl')
                    if (max(pl), len(pl)) != (nx, ny):
                        errors.append('%s: size %dx%d, ecCodes rows %d of at most %d' % (where, nx, ny, len(pl),
                                                                                       max(pl)))
                        continue
                    want_vals = reduced_rows(vals, lons, pl)
                    if ec.codes_get(h, 'jScansPositively'):
                        want_vals = want_vals[::-1]
                    corners = None
                    if not placed and m['corners']:
                        errors.append('%s: a %s grid placed' % (where, ec.codes_get(h, 'gridType')))
                elif not placed:
                    # Without a map position: no corners, the values in the order the file holds them.
                    ni, nj = ec.codes_get(h, 'Ni'), ec.codes_get(h, 'Nj')
                    if (ni, nj) != (nx, ny):
                        errors.append('%s: size %dx%d, ecCodes %dx%d' % (where, nx, ny, ni, nj))
                        continue
                    if m['corners']:
                        errors.append('%s: a %s grid placed' % (where, ec.codes_get(h, 'gridType')))
                    want_vals = vals.reshape(nj, ni)
                    corners = None
                else:
                    ni, nj = ec.codes_get(h, 'Ni'), ec.codes_get(h, 'Nj')
                    if (ni, nj) != (nx, ny):
                        errors.append('%s: size %dx%d, ecCodes %dx%d' % (where, nx, ny, ni, nj))
                        continue
                    want_vals = storage_order(vals, ni, nj, h)
                    if ec.codes_get(h, 'gridType') == 'mercator' and ec.codes_get(h, 'iScansNegatively'):
                        # ecCodes places a Mercator grid's points eastward from the first whatever
                        # the scanning mode: the points of a westward grid are those of the grid
                        # running east from its last point.
                        e = ec.codes_clone(h)
                        ec.codes_set(e, 'iScansNegatively', 0)
                        ec.codes_set(e, 'longitudeOfFirstGridPointInDegrees',
                                     ec.codes_get(h, 'longitudeOfLastGridPointInDegrees'))
                        la = storage_order(ec.codes_get_double_array(e, 'latitudes'), ni, nj, e, False)
                        lo = storage_order(ec.codes_get_double_array(e, 'longitudes'), ni, nj, e, False)
                        ec.codes_release(e)
                    else:
                        la = storage_order(lats, ni, nj, h, False)
                        lo = storage_order(lons, ni, nj, h, False)
                    corners = [(la[0, 0], lo[0, 0]), (la[0, -1], lo[0, -1]), (la[-1, 0], lo[-1, 0]),
                               (la[-1, -1], lo[-1, -1])]
                    middle = [(la[0, nx // 2], lo[0, nx // 2]), (la[-1, nx // 2], lo[-1, nx // 2])]
                if placed and len(m['corners']) != 4:
                    errors.append('%s: %d corners' % (where, len(m['corners'])))
                    continue
                if corners:
                    for c in range(4):
                        a, b = m['corners'][c], corners[c]
                        dlon = (a[1] - b[1] + 180) % 360 - 180
                        # The system's earth radius (6371.22 km) differs from the file's earth
                        # shape by up to 0.06 %, which moves far corners of projected grids.
                        if abs(a[0] - b[0]) > 0.1 or abs(dlon) > 0.1:
                            errors.append('%s: corner %d at %s, ecCodes %s' % (where, c, a, b))
                if middle:
                    for r in range(2):
                        a, b = m['middle'].get(r, (MISS, MISS)), middle[r]
                        # Degrees of longitude shrink towards the poles: compared as distances
                        # along the parallel, as far as the earth's shapes allow (see the corners).
                        dlon = ((a[1] - b[1] + 180) % 360 - 180) * np.cos(np.radians(b[0]))
                        if abs(a[0] - b[0]) > 0.1 or abs(dlon) > 0.1:
                            errors.append('%s: middle of row %d at %s, ecCodes %s' % (where, r, a, b))
                tol = 0.0
                if ec.codes_is_defined(h, 'binaryScaleFactor'):
                    tol = 0.5 * 2.0 ** ec.codes_get(h, 'binaryScaleFactor') * \
                        10.0 ** -ec.codes_get(h, 'decimalScaleFactor')
                got = np.array(m['values'])
                if got.shape != want_vals.shape:
                    errors.append('%s: values %s, ecCodes %s' % (where, got.shape, want_vals.shape))
                    continue
                diff = np.abs(got - want_vals)
                bad = diff > tol + 1e-5 * np.maximum(np.abs(got), np.abs(want_vals))
                if bad.any():
                    y, x = np.argwhere(bad)[0]
                    errors.append('%s: %d values differ, first at row %d column %d: %g, ecCodes %g (tolerance %g)'
                                  % (where, bad.sum(), y, x, got[y, x], want_vals[y, x], tol))
            finally:
                ec.codes_release(h)
    if len(mine) > k:
        errors.append('%d fields more than ecCodes reads' % (len(mine) - k))
    for e in errors[:40]:
        print(e)
    print('%d fields, %d disagreements' % (k, len(errors)))
    sys.exit(1 if errors else 0)


main()
