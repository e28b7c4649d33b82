#!/usr/bin/python3
"""Edition 1 messages on the predefined grids 21 to 26 and 61 to 64, written by ecCodes without a
grid section, read by GribFields: ecCodes' decoded values, laid out as these grids store them (rows
from the equator or the south pole northward, one value on a pole row, the 73rd column of grids 25
and 26 a copy of the first), must be the reader's. Prints disagreements; exits 1 when there is any.

    grib_predefined.py GribFields folder
"""
import subprocess
import sys

import eccodes as ec
import numpy as np

prog, out = sys.argv[1], sys.argv[2]
# grid: (nx, ny, latitude of the first row, row step)
GRIDS = {21: (37, 37, 0, 2.5), 22: (37, 37, 0, 2.5), 23: (37, 37, -90, 2.5), 24: (37, 37, -90, 2.5),
         25: (73, 19, 0, 5), 26: (73, 19, -90, 5), 61: (91, 46, 0, 2), 62: (91, 46, 0, 2),
         63: (91, 46, -90, 2), 64: (91, 46, -90, 2)}
errors = []
for grid, (nx, ny, lat0, step) in GRIDS.items():
    h = ec.codes_grib_new_from_samples('GRIB1')
    ec.codes_set(h, 'gridDefinition', grid)
    ec.codes_set(h, 'gridDescriptionSectionPresent', 0)
    n = ec.codes_get(h, 'numberOfValues')
    ec.codes_set(h, 'bitsPerValue', 12)
    ec.codes_set_values(h, 200 + 100 * np.sin(np.arange(n) / 11.0))
    path = '%s/grid_%d.grib1' % (out, grid)
    with open(path, 'wb') as f:
        ec.codes_write(h, f)
    ec.codes_release(h)
    with open(path, 'rb') as f:
        h = ec.codes_grib_new_from_file(f)
        vals = ec.codes_get_array(h, 'codedValues')  # the packed sequence, not expanded
        ec.codes_release(h)
    want = np.zeros((ny, nx))
    k = 0
    for i in range(ny):
        lat = lat0 + i * step
        row = ny - 1 - i  # stored from the south
        if abs(lat) == 90:
            want[row, :] = vals[k]
            k += 1
        elif grid in (25, 26):
            want[row, :nx - 1] = vals[k:k + nx - 1]
            want[row, nx - 1] = vals[k]
            k += nx - 1
        else:
            want[row, :] = vals[k:k + nx]
            k += nx
    if k != len(vals):
        errors.append('grid %d: the layout takes %d values, ecCodes has %d' % (grid, k, len(vals)))
        continue
    dump = subprocess.run([prog, path], capture_output=True, text=True).stdout.splitlines()
    if 'values' not in dump:
        errors.append('grid %d: not read' % grid)
        continue
    got = np.array([[float(x) for x in line.split()] for line in dump[dump.index('values') + 1:]])
    if got.shape != want.shape:
        errors.append('grid %d: %s cells, expected %s' % (grid, got.shape, want.shape))
        continue
    bad = np.abs(got - want) > 0.05
    if bad.any():
        y, x = np.argwhere(bad)[0]
        errors.append('grid %d: %d cells differ, first at row %d column %d: %g, expected %g' %
                      (grid, bad.sum(), y, x, got[y, x], want[y, x]))
for e in errors:
    print(e)
print('%d grids, %d disagreements' % (len(GRIDS), len(errors)))
sys.exit(1 if errors else 0)
