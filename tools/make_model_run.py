#!/usr/bin/python3
"""Writes the GRIB file of one hourly model run on a RUC-like Lambert conformal grid, as NCEP
writes it, holding the six low-level fields of the winter precipitation mask among other fields.

    make_model_run.py [options] out.grb

The weather is a plausible winter situation over North America: a freezing line at the surface
across the middle of the domain, cold air deepening to the north, a band of warm air at 60-90 and
150-180 mb above ground over the shallow cold air south of the freezing line (freezing rain and
sleet), moist air along the front. Temperatures are written in K and humidities in percent, as the
model does, so every flag of the mask occurs: snow in the north, mixed precipitation in the band,
none in the warm south.

Options:
  --edition 1|2    GRIB edition (1: NCEP table 2, layer type 116; 2: fixed surfaces 103 and 108)
  --size NXxNY     grid size; the grid keeps the 13 km RUC grid's corner and extent, the cells grow
                   as the size shrinks (451x337 is the RUC grid itself)
  --date YYYYMMDDHH  the run (default 2008122512)
  --fhours LIST    forecast hours written (default 0,1); each hour's fields are a little colder
  --extra N        further fields (isobaric temperature, height, humidity, winds) among the six
  --drop NAMES     leave these of the six out (Tsfc, Rsfc, T150, R150, T60, T0)
  --bits N         bits per packed value (default 16)
"""
import argparse
import math
import sys

import eccodes as ec
import numpy as np

# The 13 km RUC grid (NCEP grid 130): first point, orientation, tangent latitude, cell size.
RUC_NX, RUC_NY = 451, 337
LA1, LO1 = 16.281, 233.862
LOV, LATIN = 265.0, 25.0
RUC_DX = 13545.087

SIX = ['Tsfc', 'Rsfc', 'T150', 'R150', 'T60', 'T0']


def parse():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('out')
    p.add_argument('--edition', type=int, default=1, choices=[1, 2])
    p.add_argument('--size', default='91x68')
    p.add_argument('--date', default='2008122512')
    p.add_argument('--fhours', default='0,1')
    p.add_argument('--extra', type=int, default=10)
    p.add_argument('--drop', default='')
    p.add_argument('--bits', type=int, default=16)
    a = p.parse_args()
    a.nx, a.ny = (int(v) for v in a.size.lower().split('x'))
    a.fh = [int(v) for v in a.fhours.split(',') if v != '']
    a.dropped = {w for w in a.drop.split(',') if w}
    bad = a.dropped - set(SIX)
    if bad:
        p.error('unknown fields to drop: ' + ','.join(sorted(bad)))
    return a


def grid_keys(a):
    dx = RUC_DX * (RUC_NX - 1) / (a.nx - 1)
    dy = RUC_DX * (RUC_NY - 1) / (a.ny - 1)
    if a.edition == 1:
        return [('dataRepresentationType', 3), ('Nx', a.nx), ('Ny', a.ny),
                ('latitudeOfFirstGridPointInDegrees', LA1), ('longitudeOfFirstGridPointInDegrees', LO1),
                ('LoVInDegrees', LOV), ('DxInMetres', dx), ('DyInMetres', dy),
                ('Latin1InDegrees', LATIN), ('Latin2InDegrees', LATIN), ('projectionCentreFlag', 0),
                ('iScansNegatively', 0), ('jScansPositively', 1)]
    return [('gridDefinitionTemplateNumber', 30), ('shapeOfTheEarth', 6), ('Nx', a.nx), ('Ny', a.ny),
            ('latitudeOfFirstGridPointInDegrees', LA1), ('longitudeOfFirstGridPointInDegrees', LO1),
            ('LaDInDegrees', LATIN), ('LoVInDegrees', LOV), ('DxInMetres', dx), ('DyInMetres', dy),
            ('Latin1InDegrees', LATIN), ('Latin2InDegrees', LATIN), ('projectionCentreFlag', 0),
            ('iScansNegatively', 0), ('jScansPositively', 1)]


def new_message(a):
    h = ec.codes_grib_new_from_samples('GRIB1' if a.edition == 1 else 'GRIB2')
    if a.edition == 1:
        ec.codes_set(h, 'centre', 7)
        ec.codes_set(h, 'subCentre', 0)
        ec.codes_set(h, 'table2Version', 2)
        ec.codes_set(h, 'generatingProcessIdentifier', 105)
        ec.codes_set(h, 'gridDefinition', 255)
    else:
        ec.codes_set(h, 'centre', 7)
        ec.codes_set(h, 'subCentre', 0)
        ec.codes_set(h, 'significanceOfReferenceTime', 1)
        ec.codes_set(h, 'productionStatusOfProcessedData', 0)
        ec.codes_set(h, 'typeOfProcessedData', 1)
        ec.codes_set(h, 'generatingProcessIdentifier', 105)
    for k, v in grid_keys(a):
        ec.codes_set(h, k, v)
    d = a.date
    ec.codes_set(h, 'dataDate', int(d[:8]))
    ec.codes_set(h, 'dataTime', int(d[8:10]) * 100)
    return h


def lat_lon(a):
    h = new_message(a)
    ec.codes_set_values(h, np.zeros(a.nx * a.ny))
    lat = ec.codes_get_array(h, 'latitudes').reshape(a.ny, a.nx)
    lon = ec.codes_get_array(h, 'longitudes').reshape(a.ny, a.nx)
    ec.codes_release(h)
    lon = np.where(lon > 180, lon - 360, lon)
    return lat, lon


def weather(lat, lon, fhour):
    """The six fields in K and percent for one forecast hour."""
    # The surface front runs from the southern Plains to the mid-Atlantic, the cold air deepest in
    # the north-west; each forecast hour moves it a little south.
    front = 37.5 + 0.08 * (lon + 95.0) + 2.0 * np.sin((lon + 100.0) / 12.0) - 0.4 * fhour
    north = lat - front
    tsfc = 4.0 - 1.3 * north - 0.04 * (lon + 95.0) ** 2 / 10.0 + 8.0 * np.clip(-north / 10.0, 0, 1.5)
    # A warm nose aloft over the shallow cold air just north of the front.
    nose = np.exp(-((north - 2.5) / 2.5) ** 2)
    t0 = tsfc - 0.6 + 1.2 * nose
    t60 = tsfc - 3.0 + 9.0 * nose
    t150 = tsfc - 6.5 + 8.0 * nose
    moist = np.exp(-((north - 1.0) / 4.0) ** 2)
    rsfc = 55.0 + 40.0 * moist + 3.0 * np.cos(lon / 7.0)
    r150 = 40.0 + 58.0 * np.exp(-((north - 2.0) / 3.0) ** 2)
    k = 273.15
    return {'Tsfc': tsfc + k, 'Rsfc': np.clip(rsfc, 1, 100), 'T150': t150 + k,
            'R150': np.clip(r150, 1, 100), 'T60': t60 + k, 'T0': t0 + k}


# What each field is: GRIB1 parameter and level, GRIB2 category, parameter and fixed surfaces.
def describe(name):
    param1, cat, num = (11, 0, 0) if name[0] == 'T' else (52, 1, 1)
    if name in ('Tsfc', 'Rsfc'):
        return param1, cat, num, ('hag', 2)
    ends = {'T150': (180, 150), 'R150': (180, 150), 'T60': (90, 60), 'T0': (30, 0)}[name]
    return param1, cat, num, ('pag', ends)


def set_level(h, a, level):
    kind, v = level
    if a.edition == 1:
        if kind == 'hag':
            ec.codes_set(h, 'indicatorOfTypeOfLevel', 105)
            ec.codes_set(h, 'level', v)
        elif kind == 'isobaric':
            ec.codes_set(h, 'indicatorOfTypeOfLevel', 100)
            ec.codes_set(h, 'level', v)
        else:
            ec.codes_set(h, 'indicatorOfTypeOfLevel', 116)
            ec.codes_set(h, 'topLevel', v[0])
            ec.codes_set(h, 'bottomLevel', v[1])
        return
    if kind == 'hag':
        ec.codes_set(h, 'typeOfFirstFixedSurface', 103)
        ec.codes_set(h, 'scaleFactorOfFirstFixedSurface', 0)
        ec.codes_set(h, 'scaledValueOfFirstFixedSurface', v)
        ec.codes_set(h, 'typeOfSecondFixedSurface', 255)
    elif kind == 'isobaric':
        ec.codes_set(h, 'typeOfFirstFixedSurface', 100)
        ec.codes_set(h, 'scaleFactorOfFirstFixedSurface', 0)
        ec.codes_set(h, 'scaledValueOfFirstFixedSurface', v * 100)
        ec.codes_set(h, 'typeOfSecondFixedSurface', 255)
    else:
        # NCEP writes a layer above ground as two pressure differences from the ground in Pa, the
        # farther one first.
        ec.codes_set(h, 'typeOfFirstFixedSurface', 108)
        ec.codes_set(h, 'typeOfSecondFixedSurface', 108)
        ec.codes_set(h, 'scaleFactorOfFirstFixedSurface', 0)
        ec.codes_set(h, 'scaledValueOfFirstFixedSurface', v[0] * 100)
        ec.codes_set(h, 'scaleFactorOfSecondFixedSurface', 0)
        ec.codes_set(h, 'scaledValueOfSecondFixedSurface', v[1] * 100)


def write_field(f, a, fhour, param1, cat, num, level, values):
    h = new_message(a)
    if a.edition == 1:
        ec.codes_set(h, 'indicatorOfParameter', param1)
        ec.codes_set(h, 'unitOfTimeRange', 1)
        ec.codes_set(h, 'P1', fhour)
        ec.codes_set(h, 'P2', 0)
        ec.codes_set(h, 'timeRangeIndicator', 0)
    else:
        ec.codes_set(h, 'productDefinitionTemplateNumber', 0)
        ec.codes_set(h, 'discipline', 0)
        ec.codes_set(h, 'parameterCategory', cat)
        ec.codes_set(h, 'parameterNumber', num)
        ec.codes_set(h, 'typeOfGeneratingProcess', 2)
        ec.codes_set(h, 'indicatorOfUnitOfTimeRange', 1)
        ec.codes_set(h, 'forecastTime', fhour)
    set_level(h, a, level)
    ec.codes_set(h, 'bitsPerValue', a.bits)
    ec.codes_set_values(h, values.ravel().astype(float))
    ec.codes_write(h, f)
    ec.codes_release(h)


def extras(a, lat, lon, fhour):
    """Isobaric fields that a model run also holds, in the order NCEP writes them."""
    kinds = [(11, 0, 0), (7, 3, 5), (52, 1, 1), (33, 2, 2), (34, 2, 3)]
    levels = list(range(1000, 99, -25))
    n = 0
    for lev in levels:
        for param1, cat, num in kinds:
            if n >= a.extra:
                return
            height = 44330.0 * (1 - (lev / 1013.25) ** 0.1903)
            base = {11: 288.0 - 0.0065 * height - 0.6 * (lat - 35), 7: height + 20 * (lon + 95) / 10,
                    52: 50 + 30 * np.sin(lat / 5.0), 33: 10 + 0.002 * height + 0 * lat,
                    34: 3 * np.cos(lon / 9.0)}[param1]
            values = np.broadcast_to(base, lat.shape) - 0.1 * fhour
            yield param1, cat, num, ('isobaric', lev), np.array(values)
            n += 1


def main():
    a = parse()
    lat, lon = lat_lon(a)
    with open(a.out, 'wb') as f:
        for fhour in a.fh:
            fields = weather(lat, lon, fhour)
            more = list(extras(a, lat, lon, fhour))
            # The six among the others: after the first third of the isobaric fields.
            split = len(more) // 3
            for param1, cat, num, level, values in more[:split]:
                write_field(f, a, fhour, param1, cat, num, level, values)
            for name in SIX:
                if name in a.dropped:
                    continue
                param1, cat, num, level = describe(name)
                write_field(f, a, fhour, param1, cat, num, level, fields[name])
            for param1, cat, num, level, values in more[split:]:
                write_field(f, a, fhour, param1, cat, num, level, values)
    return 0


if __name__ == '__main__':
    sys.exit(main())
