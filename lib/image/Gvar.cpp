// The GOES I-M earth location model: the navigation block, the orbit and attitude model for the
// image time, and the conversions between earth points, instrument angles and image positions.
#include "image/Gvar.h"

#include <cmath>

#include "base/Const.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr double kMiss = Const::MISS;
constexpr double kRad2Deg = 180.0 / M_PI;
constexpr double kDeg2Rad = M_PI / 180.0;

// The earth's rotation rate, 0.729115e-4 rad/s, per minute.
constexpr double kEarthRatePerMinute = 0.729115e-4 * 60.0;

// The image lines at which the elevation bound is reached: the detectors' middle row.
constexpr double kImagerLineOffset = 4.5;
constexpr double kSounderLineOffset = 2.5;

// Sounder images number lines and elements in tenths of a sounder pixel.
constexpr double kSounderScale = 10.0;

// Word positions (from 1) of the GVAR navigation block.
constexpr int kIdentifier = 2;
constexpr int kImcFlags = 3;
constexpr int kRefLongitude = 6;
constexpr int kRefAttitude = 10;
constexpr int kEpochDate = 13;
constexpr int kEpochTime = 14;
constexpr int kEpochDelta = 15;
constexpr int kImcCorrection = 16;
constexpr int kLongitudeTerms = 19;
constexpr int kRadialTerms = 32;
constexpr int kLatitudeTerms = 43;
constexpr int kYawTerms = 52;
constexpr int kSolarRate = 61;
constexpr int kExpStart = 62;
constexpr int kRollSeries = 63;
constexpr int kPitchSeries = 130;
constexpr int kYawSeries = 185;
constexpr int kRollMisSeries = 258;
constexpr int kPitchMisSeries = 313;
constexpr int kImageDate = 368;
constexpr int kImageTime = 369;
constexpr int kInstrument = 370;
constexpr int kNsCycles = 380;
constexpr int kEwCycles = 381;
constexpr int kNsIncrements = 382;
constexpr int kEwIncrements = 383;

constexpr double kAngleScale = 1e7;  // angles and orbit terms are stored times 10^7
constexpr double kTimeScale = 100;   // times in minutes are stored times 100

// Instrument constants, imager then sounder.
constexpr int kIncMax[2] = {6136, 2805};
constexpr float kElevBounds[2] = {0.220896f, 0.2208938f};
constexpr float kScanBounds[2] = {0.24544f, 0.2454375f};
constexpr float kElevInc[2] = {8.0e-6f, 17.5e-6f};
constexpr float kScanInc[2] = {16.0e-6f, 35.0e-6f};
constexpr float kElevPerLine[2] = {28.0e-6f, 280.0e-6f};
constexpr float kScanPerPixel[2] = {16.0e-6f, 280.0e-6f};

// Word n (from 1) of a block whose first word is words[0].
inline int word(const int* words, int n) { return words[n - 1]; }

inline double scaled(const int* words, int n, double scale) { return word(words, n) / scale; }

// One BCD digit of a word, the nibble whose lowest bit is bit `shift`.
inline int digit(unsigned w, int shift) { return int((w >> shift) & 0xF); }

long clampCount(int n, int max) { return n < 0 ? 0 : (n > max ? max : n); }

double lineOffset(int instr) { return instr == Gvar::SOUNDER ? kSounderLineOffset : kImagerLineOffset; }

}  // namespace

Gvar::Gvar() {
  initConstants(0, 0, 0, 0);
  initParams();
}

int Gvar::set(const int* w) {
  idntfr = word(w, kIdentifier);
  imcact = word(w, kImcFlags);
  reflon = float(scaled(w, kRefLongitude, kAngleScale));
  refdis = float(scaled(w, kRefLongitude + 1, kAngleScale));
  reflat = float(scaled(w, kRefLongitude + 2, kAngleScale));
  refyaw = float(scaled(w, kRefLongitude + 3, kAngleScale));
  ref_att.set(scaled(w, kRefAttitude, kAngleScale), scaled(w, kRefAttitude + 1, kAngleScale),
              scaled(w, kRefAttitude + 2, kAngleScale));
  epoch = epochTime(unsigned(word(w, kEpochDate)), unsigned(word(w, kEpochTime)));
  edtime = float(scaled(w, kEpochDelta, kTimeScale));
  im_mot_cor.set(scaled(w, kImcCorrection, kAngleScale), scaled(w, kImcCorrection + 1, kAngleScale),
                 scaled(w, kImcCorrection + 2, kAngleScale));
  for (int i = 0; i < 13; i++) ldr[i] = float(scaled(w, kLongitudeTerms + i, kAngleScale));
  for (int i = 0; i < 11; i++) rddr[i] = float(scaled(w, kRadialTerms + i, kAngleScale));
  for (int i = 0; i < 9; i++) dgl[i] = float(scaled(w, kLatitudeTerms + i, kAngleScale));
  for (int i = 0; i < 9; i++) doy[i] = float(scaled(w, kYawTerms + i, kAngleScale));
  solinc = float(scaled(w, kSolarRate, kAngleScale));
  exptim = float(scaled(w, kExpStart, kTimeScale));
  setAttitudeAngle(w + kRollSeries - 1, raawds);
  setAttitudeAngle(w + kPitchSeries - 1, paawds);
  setAttitudeAngle(w + kYawSeries - 1, yaawds);
  setAttitudeAngle(w + kRollMisSeries - 1, rmawds);
  setAttitudeAngle(w + kPitchMisSeries - 1, pmawds);

  int date = word(w, kImageDate), time = word(w, kImageTime);
  DateVal v;
  v.year = date / 1000 + 1900;
  v.day = date % 1000;
  v.hour = time / 10000000;
  v.min = (time % 10000000) / 100000;
  v.sec = float(time % 100000) / 1000.0f;
  imgtim = epochTime(v);

  // The block names the imager (1) or the sounder (2); anything else is taken for the imager, so
  // that no table is ever read outside its two instruments.
  int instrument = word(w, kInstrument);
  if (instrument != 1 && instrument != 2)
    Zol::outWarning("Gvar: instrument %d is neither the imager (1) nor the sounder (2): taken for the imager\n",
                    instrument);
  imgsnd = instr = instrument == 2 ? SOUNDER : IMAGER;
  initConstants(word(w, kNsCycles), word(w, kNsIncrements), word(w, kEwCycles), word(w, kEwIncrements));
  imc = (imcact & 0x80) == 0 ? 1 : 0;
  return initParams();
}

int Gvar::initConstants(int nsCycles, int nsIncr, int ewCycles, int ewIncr) {
  for (int i = 0; i < 2; i++) {
    inc_max[i] = kIncMax[i];
    elev_bnds[i] = kElevBounds[i];
    scan_bnds[i] = kScanBounds[i];
    elev_inc[i] = kElevInc[i];
    scan_inc[i] = kScanInc[i];
    elev_dln[i] = kElevPerLine[i];
    scan_pix[i] = kScanPerPixel[i];
  }
  if (nsCycles != 0 && nsIncr != 0 && ewCycles != 0 && ewIncr != 0) {
    int i = imgsnd == SOUNDER ? SOUNDER : IMAGER;
    // The counts come from a file: the products are formed in double, where any int fits.
    if (i == IMAGER)
      elev_bnds[i] = float((double(nsCycles) * inc_max[i] + nsIncr) * elev_inc[i]);
    else
      elev_bnds[i] = float(((9.0 - nsCycles) * inc_max[i] - nsIncr) * elev_inc[i]);
    scan_bnds[i] = float((double(ewCycles) * inc_max[i] + ewIncr) * scan_inc[i]);
  }
  return 1;
}

double Gvar::epochTime(DateVal v) {
  // Days since 1950-01-01 by the Julian day number of the day of year, in integer divisions.
  long year = v.year;
  long days = v.day + 1461 * (year + 4799) / 4 - 3 * ((year + 4899) / 100) / 4 - 2465022;
  return double(days) * 1440.0 + v.hour * 60.0 + v.min + double(v.sec) / 60.0;
}

double Gvar::epochTime(unsigned date, unsigned time) {
  DateVal v;
  v.year = digit(date, 28) * 1000 + digit(date, 24) * 100 + digit(date, 20) * 10 + digit(date, 16);
  v.day = digit(date, 12) * 100 + digit(date, 8) * 10 + digit(date, 4);
  v.hour = digit(date, 0) * 10 + digit(time, 28);
  v.min = digit(time, 24) * 10 + digit(time, 20);
  v.sec = float(digit(time, 16) * 10 + digit(time, 12) + digit(time, 8) * 0.1 + digit(time, 4) * 0.01 +
                   digit(time, 0) * 0.001);
  return epochTime(v);
}

int Gvar::setAttitudeAngle(const int* w, AttitudeAngle& a) {
  a.expn[0] = float(w[0] / kAngleScale);
  a.expn[1] = float(w[1] / kTimeScale);
  a.expn[2] = float(w[2] / kAngleScale);
  a.nsinus = clampCount(w[3], AttitudeAngle::kMaxSinus);
  for (int i = 0; i < 2 * AttitudeAngle::kMaxSinus; i++) a.sinus[i] = float(w[4 + i] / kAngleScale);
  a.nmsin = clampCount(w[34], AttitudeAngle::kMaxMonoSinus);
  for (int i = 0; i < AttitudeAngle::kMaxMonoSinus; i++) {
    const int* g = w + 35 + 5 * i;
    a.msin[i].ord = g[0];
    a.msin[i].mord = g[1];
    for (int j = 0; j < 3; j++) a.msin[i].sinus[j] = float(g[2 + j] / kAngleScale);
  }
  return 1;
}

double Gvar::adjustAttitude(const AttitudeAngle& a, double wa, double te) {
  double att = a.expn[2];
  // A time constant that is not positive has no decay: the term is left out rather than divided by.
  if (te >= 0 && a.expn[1] > 0) att += a.expn[0] * std::exp(-te / a.expn[1]);
  long ns = clampCount(int(a.nsinus), AttitudeAngle::kMaxSinus);
  for (long j = 1; j <= ns; j++) att += a.sinus[2 * j - 2] * std::cos(double(j) * wa + a.sinus[2 * j - 1]);
  long nm = clampCount(int(a.nmsin), AttitudeAngle::kMaxMonoSinus);
  for (long i = 0; i < nm; i++) {
    const MonoSinus& m = a.msin[i];
    double term = m.sinus[0] * std::pow(wa - m.sinus[2], double(m.mord)) * std::cos(double(m.ord) * wa + m.sinus[1]);
    if (std::isfinite(term)) att += term;  // a negative order at its zero angle has no value
  }
  return std::isfinite(att) ? att : 0.0;
}

int Gvar::instMatrix(const Attitude& att, const double bm[3][3], double btm[3][3]) {
  double r = att.roll, p = att.pitch, y = att.yaw;
  const double rpy[3][3] = {{1 - (p * p + y * y) / 2, -y, p},
                            {r * p + y, 1 - (y * y + r * r) / 2, -r},
                            {r * y - p, r + p * y, 1 - (p * p + r * r) / 2}};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) btm[i][j] = bm[i][0] * rpy[0][j] + bm[i][1] * rpy[1][j] + bm[i][2] * rpy[2][j];
  return 1;
}

int Gvar::initParams() {
  double lam = reflon;
  dr = refdis;
  double ph = reflat, ps = refyaw;
  inst_att = ref_att;
  rma = pma = 0;
  double ts = imgtim - epoch;
  if (imc == 1) {
    dr = ph = ps = 0;
    double w = ts * kEarthRatePerMinute;
    double s1 = std::sin(0.927 * w), k1 = std::cos(0.927 * w);
    double s2 = std::sin(w), k2 = std::cos(w);
    double s3 = std::sin(2 * w), k3 = std::cos(2 * w);
    double s4 = std::sin(1.9268 * w), k4 = std::cos(1.9268 * w);
    double c[42];
    for (int i = 0; i < 13; i++) c[i] = ldr[i];
    for (int i = 0; i < 11; i++) c[13 + i] = rddr[i];
    for (int i = 0; i < 9; i++) c[24 + i] = dgl[i];
    for (int i = 0; i < 9; i++) c[33 + i] = doy[i];
    lam += c[0] + w * (c[1] + c[2] * w) +
           2 * (c[9] * s1 + c[10] * k1 + c[3] * s2 + c[4] * k2 + c[5] * s3 + c[6] * k3 + c[7] * s4 + c[8] * k4 +
                w * (c[11] * s2 + c[12] * k2));
    dr = c[13] + c[14] * k2 + c[15] * s2 + c[16] * k3 + c[17] * s3 + c[18] * k4 + c[19] * s4 + c[20] * k1 +
         c[21] * s1 + w * (c[22] * k2 + c[23] * s2);
    double x = c[24] + c[25] * k2 + c[26] * s2 + c[27] * k3 + c[28] * s3 + w * (c[29] * k2 + c[30] * s2) +
               c[31] * k1 + c[32] * s1;
    ph = x * (1 + x * x / 6);
    double y = c[33] + c[34] * s2 + c[35] * k2 + c[36] * s3 + c[37] * k3 + w * (c[38] * s2 + c[39] * k2) +
               c[40] * s1 + c[41] * k1;
    ps = y * (1 + y * y / 6);
  }
  phi.set(ph);
  psi.set(ps);

  // Inclination and node of the orbit from the geocentric latitude and the orbit yaw.
  double slat = phi.sin, syaw = psi.sin;
  double si2 = slat * slat + syaw * syaw;
  double ci = std::sqrt(std::fmax(0.0, 1 - si2));
  double si = std::sqrt(si2);
  double u = slat == 0 && syaw == 0 ? 0 : std::atan2(slat, syaw);
  double su = std::sin(u), cu = std::cos(u);
  double asc = lam - u;
  double sa = std::sin(asc), ca = std::cos(asc);
  sat_sub.lat = std::atan(REQRPL2 * std::tan(ph)) * kRad2Deg;
  sat_sub.lon = (asc + std::atan2(ci * su, cu)) * kRad2Deg;
  sat_sub.hgt = 0;

  // Spacecraft to earth-fixed rotation: columns east, south and down at the sub-satellite point
  // for a satellite in the equatorial plane.
  b[0][1] = -sa * si;
  b[1][1] = ca * si;
  b[2][1] = -ci;
  b[0][2] = -ca * cu + sa * su * ci;
  b[1][2] = -sa * cu - ca * su * ci;
  b[2][2] = -slat;
  b[0][0] = -ca * su - sa * cu * ci;
  b[1][0] = -sa * su + ca * cu * ci;
  b[2][0] = cu * si;

  double r = (NOMORB + dr) / RADE_EQUA;
  xs.set(-b[0][2] * r, -b[1][2] * r, -b[2][2] * r);
  q3 = xs.x * xs.x + xs.y * xs.y + REQRPL2 * xs.z * xs.z - 1.0;

  if (imc == 1) {
    double wa = solinc * ts;
    double te = ts - exptim;
    inst_att.roll += adjustAttitude(raawds, wa, te);
    inst_att.pitch += adjustAttitude(paawds, wa, te);
    inst_att.yaw += adjustAttitude(yaawds, wa, te);
    rma = float(adjustAttitude(rmawds, wa, te));
    pma = float(adjustAttitude(pmawds, wa, te));
    inst_att.roll += im_mot_cor.roll;
    inst_att.pitch += im_mot_cor.pitch;
    inst_att.yaw += im_mot_cor.yaw;
  }
  instMatrix(inst_att, b, bt);
  return 1;
}

int Gvar::tran(const EarthPoint& ep, SatAngle& sa) const {
  sa.set(kMiss, kMiss);
  double lat = double(ep.lat) * kDeg2Rad, lon = double(ep.lon) * kDeg2Rad;
  if (!std::isfinite(lat) || !std::isfinite(lon)) return 0;
  // Geocentric latitude and radius of the ellipsoid by their series in the flattening.
  double s = std::sin(lat);
  double t = REQRPL4 * s * s;
  double sg = ((0.375 * t - 0.5) * t + 1) * s / REQRPL2;
  double c = std::sqrt(std::fmax(0.0, 1 - sg * sg));
  double rr = REQRPL3 * sg * sg;
  rr = (0.375 * rr - 0.5) * rr + 1;
  double px = c * rr * std::cos(lon), py = c * rr * std::sin(lon), pz = sg * rr;
  double vx = px - xs.x, vy = py - xs.y, vz = pz - xs.z;
  // The line of sight reaches the point from inside the earth when it runs along the outward
  // normal there: the point is on the far side.
  if (pz * vz * REQRPL2 + px * vx + py * vy > 0) return 0;
  double u1 = bt[0][0] * vx + bt[1][0] * vy + bt[2][0] * vz;
  double u2 = bt[0][1] * vx + bt[1][1] * vy + bt[2][1] * vz;
  double u3 = bt[0][2] * vx + bt[1][2] * vy + bt[2][2] * vz;
  double scan = std::atan(u1 / std::sqrt(u2 * u2 + u3 * u3));
  double elev = -std::atan(u2 / u3);
  double se = std::sin(elev), ce = std::cos(elev), cs = std::cos(scan);
  double elev2 = elev + rma * (1 - ce / cs) + pma * se * (1 / cs + std::tan(scan));
  double scan2 = scan - rma * se;
  if (!std::isfinite(elev2) || !std::isfinite(scan2)) return 0;
  sa.set(float(elev2), float(scan2));
  return 1;
}

int Gvar::tran(const SatAngle& sa, EarthPoint& ep) const {
  double elev = sa.elev, scan = sa.scan;
  ep.set(float(kMiss), float(kMiss));
  if (elev == kMiss || scan == kMiss || !std::isfinite(elev) || !std::isfinite(scan)) return 0;
  double cs = std::cos(scan);
  elev -= pma * std::sin(elev) * (1 / cs + std::tan(scan)) + rma * (1 - std::cos(elev) / cs);
  scan += rma * std::sin(elev);
  double g1 = std::sin(scan), g2 = -std::cos(scan) * std::sin(elev), g3 = std::cos(scan) * std::cos(elev);
  double u1 = bt[0][0] * g1 + bt[0][1] * g2 + bt[0][2] * g3;
  double u2 = bt[1][0] * g1 + bt[1][1] * g2 + bt[1][2] * g3;
  double u3 = bt[2][0] * g1 + bt[2][1] * g2 + bt[2][2] * g3;
  double q1 = u1 * u1 + u2 * u2 + REQRPL2 * u3 * u3;
  double q2 = xs.x * u1 + xs.y * u2 + REQRPL2 * xs.z * u3;
  double d = q2 * q2 - q1 * q3;
  if (std::fabs(d) < 1e-9) d = 0;
  if (d < 0 || !std::isfinite(d) || q1 <= 0) return 0;
  double h = -(q2 + std::sqrt(d)) / q1;
  double x = xs.x + h * u1, y = xs.y + h * u2, z = xs.z + h * u3;
  double lat = std::atan(REQRPL2 * z / std::sqrt(x * x + y * y)) * kRad2Deg;
  double lon = std::atan2(y, x) * kRad2Deg;
  if (!std::isfinite(lat) || !std::isfinite(lon)) return 0;
  ep.set(float(lat), float(lon));
  return 1;
}

int Gvar::tran(const SatPoint& sp, SatAngle& sa) const {
  sa.set(float(elev_bnds[instr] - elev_dln[instr] * (double(sp.line) - lineOffset(instr))),
         float((double(sp.elem) - 1) * scan_pix[instr] - scan_bnds[instr]));
  return 1;
}

int Gvar::tran(const SatAngle& sa, SatPoint& sp) const {
  sp.set(float((double(elev_bnds[instr]) - sa.elev) / elev_dln[instr] + lineOffset(instr)),
         float((double(scan_bnds[instr]) + sa.scan) / scan_pix[instr] + 1));
  return 1;
}

int Gvar::tran(const EarthPoint& ep, SatPoint& sp) const {
  sp.set(float(kMiss), float(kMiss));
  if (!(ep.lat >= -90 && ep.lat <= 90)) return 0;
  SatAngle sa;
  if (!tran(ep, sa)) return 0;
  tran(sa, sp);
  if (instr == SOUNDER) sp.set(float(sp.line * kSounderScale - 9), float(sp.elem * kSounderScale - 9));
  return 1;
}

int Gvar::tran(const SatPoint& in, EarthPoint& ep) const {
  if (in.line == kMiss || in.elem == kMiss) {
    ep.set(float(kMiss), float(kMiss));
    return 0;
  }
  SatPoint sp = in;
  if (instr == SOUNDER) sp.set(float((sp.line + 9) / kSounderScale), float((sp.elem + 9) / kSounderScale));
  SatAngle sa;
  tran(sp, sa);
  return tran(sa, ep);
}

int Gvar::getSubPoint(EarthPoint& ep) const {
  // The node and the drift terms may carry the longitude past the date line.
  double lon = std::remainder(sat_sub.lon, 360.0);
  ep.set(float(sat_sub.lat), float(lon));
  return 1;
}

}  // namespace ZOL
