#!/usr/bin/python3
"""An independent computation of the winter precipitation mask and the radar site list, to check
frostzone against.

    mask_oracle.py mask GRIB FHOUR MASKFILE     checks a mask (raw big-endian floats, or a ZOLGRID4B file)
    mask_oracle.py sites GRIB FHOUR HOUR LIST RADCTY [--nids WORD]   checks a site list

The six fields come from ecCodes; the target cells' positions on the model grid from PROJ (cs2cs,
spherical earth of radius 6371.22 km, as the library's projections); values between model grid
points by bilinear interpolation in float32; then the flag and class rules. A cell or a site whose
inputs lie within a small margin of a threshold is left out of the comparison, since a difference
in the last bits of a position may move it across. Prints what was checked and every mismatch;
exits 1 on a mismatch.
"""
import re
import subprocess
import sys

import eccodes as ec
import numpy as np

R = 6371220.0
MASK = dict(lat=38.5, lon=-98.0, nx=700, ny=500, d=8000.0)
TARGET = f'+proj=stere +lat_0=90 +lat_ts=60 +lon_0={MASK["lon"]} +R={R} +units=m +no_defs'
MARGIN = 0.02
MISS = -9999.0


def L(h, key):
    return ec.codes_get_long(h, key)


def wanted(h):
    """Which of the six fields a message holds, by its keys, or None."""
    ed = L(h, 'edition')
    if ed == 1:
        par = L(h, 'indicatorOfParameter')
        lt = L(h, 'indicatorOfTypeOfLevel')
        var = {11: 'T', 52: 'R'}.get(par)
        if var is None:
            return None
        if lt == 105 and L(h, 'level') == 2:
            return var + 'sfc'
        if lt == 116:
            layer = (L(h, 'topLevel'), L(h, 'bottomLevel'))
        else:
            return None
    else:
        if L(h, 'discipline') != 0:
            return None
        var = {(0, 0): 'T', (1, 1): 'R'}.get((L(h, 'parameterCategory'), L(h, 'parameterNumber')))
        if var is None:
            return None
        t1 = L(h, 'typeOfFirstFixedSurface')
        if t1 == 103 and L(h, 'scaledValueOfFirstFixedSurface') == 2:
            return var + 'sfc'
        if t1 != 108:
            return None
        a = L(h, 'scaledValueOfFirstFixedSurface') // 100
        b = L(h, 'scaledValueOfSecondFixedSurface') // 100
        layer = (max(a, b), min(a, b))
    name = {(180, 150): '150', (90, 60): '60', (30, 0): '0'}.get(layer)
    if name is None:
        return None
    return var + name


def read_fields(path, fhour):
    fields, grid = {}, None
    with open(path, 'rb') as f:
        while True:
            h = ec.codes_grib_new_from_file(f)
            if h is None:
                break
            name = wanted(h)
            if name and L(h, 'step') == fhour:
                nx, ny = L(h, 'Nx'), L(h, 'Ny')
                v = ec.codes_get_values(h).astype(np.float32).reshape(ny, nx)
                if L(h, 'jScansPositively') == 1:
                    v = v[::-1]  # row 0 north, as the library keeps grids
                if name[0] == 'T':
                    v = (v + np.float32(-273.15)).astype(np.float32)
                fields[name] = v
                lov = ec.codes_get_double(h, 'LoVInDegrees')
                grid = dict(nx=nx, ny=ny, la1=ec.codes_get_double(h, 'latitudeOfFirstGridPointInDegrees'),
                            lo1=ec.codes_get_double(h, 'longitudeOfFirstGridPointInDegrees'),
                            lov=lov - 360 if lov > 180 else lov, latin=ec.codes_get_double(h, 'Latin1InDegrees'),
                            dx=ec.codes_get_double(h, 'DxInMetres'), dy=ec.codes_get_double(h, 'DyInMetres'))
            ec.codes_release(h)
    return fields, grid


def cs2cs(src, dst, xy):
    text = '\n'.join(f'{x:.6f} {y:.6f}' for x, y in xy) + '\n'
    out = subprocess.run(['cs2cs', '-f', '%.6f'] + src.split() + ['+to'] + dst.split(), input=text,
                         capture_output=True, text=True, check=True).stdout
    vals = np.array([line.split()[:2] for line in out.splitlines()], dtype=float)
    return vals[:, 0], vals[:, 1]


def source_proj(g):
    return (f'+proj=lcc +lat_1={g["latin"]} +lat_2={g["latin"]} +lat_0={g["latin"]} +lon_0={g["lov"]} '
            f'+R={R} +units=m +no_defs')


def source_positions(g, tx, ty):
    """Fractional columns and rows (row 0 north) on the model grid of target plane points."""
    src = source_proj(g)
    lo1 = g['lo1'] - 360 if g['lo1'] > 180 else g['lo1']
    x1, y1 = cs2cs('+proj=longlat +R=%s +no_defs' % R, src, [(lo1, g['la1'])])
    sx, sy = cs2cs(TARGET, src, list(zip(tx, ty)))
    gx = (sx - x1[0]) / g['dx']
    gy_south = (sy - y1[0]) / g['dy']
    return gx.astype(np.float32), (np.float32(g['ny'] - 1) - gy_south.astype(np.float32)).astype(np.float32)


def bilinear(v, gx, gy):
    ny, nx = v.shape
    out = np.full(gx.shape, np.float32(MISS), dtype=np.float32)
    ok = (gx >= 0) & (gy >= 0) & (gx <= nx - 1) & (gy <= ny - 1)
    ix = np.minimum(gx[ok].astype(np.int64), nx - 2)
    iy = np.minimum(gy[ok].astype(np.int64), ny - 2)
    fx = (gx[ok] - ix.astype(np.float32)).astype(np.float32)
    fy = (gy[ok] - iy.astype(np.float32)).astype(np.float32)
    one = np.float32(1)
    a, b = v[iy, ix], v[iy, ix + 1]
    c, d = v[iy + 1, ix], v[iy + 1, ix + 1]
    out[ok] = a * (one - fx) * (one - fy) + b * fx * (one - fy) + c * (one - fx) * fy + d * fx * fy
    return out


def target_cells():
    cx, cy = cs2cs('+proj=longlat +R=%s +no_defs' % R, TARGET, [(MASK['lon'], MASK['lat'])])
    nx, ny, d = MASK['nx'], MASK['ny'], MASK['d']
    xmin = cx[0] - (nx - 1) * 0.5 * d
    ymax = cy[0] + (ny - 1) * 0.5 * d
    cols, rows = np.meshgrid(np.arange(nx), np.arange(ny))
    return xmin + cols.ravel() * d, ymax - rows.ravel() * d, xmin, ymax


def remapped(fields, grid, tx, ty):
    gx, gy = source_positions(grid, tx, ty)
    return {k: bilinear(v, gx, gy) for k, v in fields.items()}


def near(v, thresholds):
    return np.any([np.abs(v - t) < MARGIN for t in thresholds], axis=0)


def flags(ts, t60, t150):
    f = np.zeros(ts.shape)
    f[(ts < 0) & (t60 >= 0)] = 1
    f[(ts < 0) & (t150 >= 0)] = 1
    f[(t150 < -3) & (ts < 3)] = 2
    f[(t150 < 0) & (t60 < 0) & (ts < 1.5)] = 2
    miss = (ts < -100) | (t60 < -100) | (t150 < -100)
    f[miss] = MISS
    unsure = near(ts, [0, 1.5, 3]) | near(t60, [0]) | near(t150, [0, -3])
    return f, unsure


def read_mask(path):
    raw = open(path, 'rb').read()
    n = MASK['nx'] * MASK['ny'] * 4
    if raw.startswith(b'ZOLGRID'):
        pos = 0
        for _ in range(5):
            pos = raw.index(b'\n', pos) + 1
        raw = raw[pos:pos + n]
    return np.frombuffer(raw[:n], dtype='>f4').astype(np.float32)


def check_mask(grib, fhour, path):
    fields, grid = read_fields(grib, fhour)
    tx, ty, _, _ = target_cells()
    r = remapped({k: fields[k] for k in ('Tsfc', 'T60', 'T150')}, grid, tx, ty)
    want, unsure = flags(r['Tsfc'], r['T60'], r['T150'])
    got = read_mask(path)
    bad = np.nonzero((want != got) & ~unsure)[0]
    counts = {v: int(np.sum(want[~unsure] == v)) for v in (0, 1, 2, MISS)}
    print(f'cells {want.size} checked {int(np.sum(~unsure))} excluded {int(np.sum(unsure))} '
          f'none {counts[0]} mixed {counts[1]} snow {counts[2]} missing {counts[MISS]} mismatches {bad.size}')
    for k in bad[:10]:
        print(f'cell {k % MASK["nx"]} {k // MASK["nx"]}: want {want[k]} got {got[k]}')
    return 1 if bad.size else 0


def site_class(ts, rs, t0, r150, hour):
    l0 = np.float32(ts - t0)
    d = 1 if l0 >= 1.5 else 2 if l0 >= 0 else 3 if l0 >= -2 else 4
    if ts < 0:
        d -= 1
    if (hour < 12 or hour > 22) and rs > 80:
        d += 1
    if ts > 10:
        d += 1
    if ts > 20:
        d += 1
    if r150 > 75 and l0 > -0.5:
        d -= 1
    if r150 > 90 and l0 > -0.5:
        d -= 1
    return min(max(d, 0), 6)


def check_sites(grib, fhour, hour, listing, radcty, nids='nids_n0r'):
    fields, grid = read_fields(grib, fhour)
    ramps = ['10:100', '15:150', '20:200', '25:250', '30:300', '35:350', '40:400']
    sites = []
    station = re.compile(r'^.{15}\s*(\S{1,2})\s+\S{1,2}\s+(\S{1,9}).(.)\s*(-?\d+).\s*(\S+)\s+(\S+)')
    for line in open(radcty):
        m = station.match(line)
        if not m:
            continue
        state, ident, prior = m.group(1), m.group(2), int(m.group(4))
        lat, lon = float(m.group(5)), float(m.group(6))
        if prior > 3 or state in ('HI', 'AK', 'PR', 'GU'):
            continue
        sites.append((ident, lat, lon))
    cx, cy, xmin, ymax = target_cells()
    px, py = cs2cs('+proj=longlat +R=%s +no_defs' % R, TARGET, [(lon, lat) for _, lat, lon in sites])
    gx = ((px - xmin) / MASK['d']).astype(np.float32)
    gy = ((ymax - py) / MASK['d']).astype(np.float32)
    # The four target cells around each site, remapped, then bilinear between them.
    ix, iy = np.floor(gx).astype(int), np.floor(gy).astype(int)
    corners = [(ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1)]
    tx = np.concatenate([xmin + cxs * MASK['d'] for cxs, _ in corners])
    ty = np.concatenate([ymax - cys * MASK['d'] for _, cys in corners])
    r = remapped(fields, grid, tx, ty)
    n = len(sites)
    got = {}
    for line in open(listing):
        head, _, rest = line.rstrip('\n').partition(':i=')
        ident, _, ramp = rest.partition(' ramp:')
        got[ident] = (head, ramp)
    bad, checked, unsure, left = 0, 0, 0, 0
    for k, (ident, _, _) in enumerate(sites):
        fx, fy = gx[k] - ix[k], gy[k] - iy[k]
        val = {}
        for name, v in r.items():
            a, b, c, d = (v[k + m * n] for m in range(4))
            if min(a, b, c, d) < -100:
                val[name] = MISS
            else:
                one = np.float32(1)
                val[name] = a * (one - fx) * (one - fy) + b * fx * (one - fy) + c * (one - fx) * fy + d * fx * fy
        if min(val['Tsfc'], val['Rsfc'], val['T0'], val['R150']) < -100:
            left += 1
            if ident in got:
                print(f'{ident}: no model data there, but listed')
                bad += 1
            continue
        ts, rs, t0, r150 = val['Tsfc'], val['Rsfc'], val['T0'], val['R150']
        l0 = ts - t0
        if (near(np.array([l0]), [1.5, 0, -2, -0.5]).any() or near(np.array([ts]), [0, 10, 20]).any()
                or near(np.array([rs]), [80]).any() or near(np.array([r150]), [75, 90]).any()):
            unsure += 1
            continue
        checked += 1
        want = ramps[site_class(ts, rs, t0, r150, hour)]
        if ident not in got or got[ident] != (nids, want):
            print(f'{ident}: want {nids} {want} got {got.get(ident)}')
            bad += 1
    listed_unknown = [i for i in got if i not in {s[0] for s in sites}]
    for ident in listed_unknown:
        print(f'{ident}: listed but excluded')
        bad += 1
    print(f'sites {n} checked {checked} excluded {unsure} without data {left} mismatches {bad}')
    return 1 if bad else 0


def main():
    if sys.argv[1] == 'mask':
        return check_mask(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    nids = sys.argv[sys.argv.index('--nids') + 1] if '--nids' in sys.argv else 'nids_n0r'
    return check_sites(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6], nids)


if __name__ == '__main__':
    sys.exit(main())
