#!/usr/bin/env bash
# Builds the programs and runs their main job on sample data that the project makes itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j4 --target imgconv MakeGini segjoin MakeLrit frostzone

# imgconv: a compressed GINI file of broadcast size (a 1024 x 1024 polar stereographic infrared
# picture made by the project's own generator) becomes sat.png.
work=build/demo/imgconv
mkdir -p "$work"
build/release/MakeGini -p ps -z -s 1024x1024 "$work/sample.giniz"
(cd "$work" && ../../release/imgconv sample.giniz > imgconv.log)
echo "imgconv read $work/sample.giniz; its image header (diagnostics in $work/imgconv.log):"
sed -n '/^Source:/,$p' "$work/imgconv.log"
echo "sat.png: $(cd "$work" && pwd)/sat.png"

# segjoin: a 2200 x 2000 geostationary picture cut into eight LRIT segments of 12-bit JPEG samples
# (the last segment shorter than the others), made by the project's own generator, stacked into one
# compressed own-format image.
work=build/demo/segjoin
rm -rf "$work"
mkdir -p "$work"
build/release/MakeLrit -n 8 -c 2200 -l 260 -L 180 -j 12 -q 95 "$work/seg"
(cd "$work" && ../../release/segjoin seg 8 full.imgz)
echo "segjoin joined $work/seg001 .. seg008; the header of $work/full.imgz:"
head -c 400 "$work/full.imgz" | head -n 4 | sed 's/^/    /'

# frostzone: a RUC-size model run (451 x 337 Lambert grid, the six mask fields among a hundred),
# made by the project's generator as GRIB1, found as the latest run through the name conventions
# of share/ with "now" fixed half an hour after it; the mask and the radar site list are written.
work=build/demo/frostzone
rm -rf "$work"
mkdir -p "$work/data"
/usr/bin/python3 tools/make_model_run.py --size 451x337 --extra 94 --fhours 0 --date 2008122512 "$work/data/08122512_ruc4.grb"
(cd "$work" && zolcurtime=200812251230 ../../release/frostzone -fp ../../../share -dp data -gp grids -tp text)
echo "frostzone read $work/data/08122512_ruc4.grb; the mask is $work/grids/08122512_winmask.grd,"
echo "the site list $work/text/08122512_bref.lst ($(wc -l < "$work/text/08122512_bref.lst") sites); its first lines:"
head -n 3 "$work/text/08122512_bref.lst" | sed 's/^/    /'
