// Earth location of GOES imager and sounder pixels by the GOES I-M earth location model, from the
// GVAR navigation block of a McIDAS AREA file.
#pragma once

#include "base/DateVal.h"
#include "geo/Angle.h"
#include "geo/EarthPoint.h"
#include "image/Attitude.h"
#include "image/AttitudeAngle.h"
#include "image/EarthPoint2.h"
#include "image/Point2.h"
#include "image/SatAngle.h"
#include "image/SatPoint.h"

namespace ZOL {

// The model builds, for the image time, the sub-satellite point, the satellite position and the
// instrument-to-earth rotation from the orbit and attitude series of the navigation block, then
// turns instrument angles into latitude and longitude and back, and image lines and elements into
// angles and back. Times are minutes since 1950-01-01 00:00 UTC.
//
// Earth points are on the ellipsoid of equatorial radius REQ and polar radius RPL, in units of REQ;
// the orbit radius is given in units of RADE_EQUA, which puts a nominal satellite 35784.6 km above
// the equator.
//
// Every count and index that comes from a file is held within its array: the instrument is the
// imager unless the block names the sounder, series counts are cut to the room their arrays have,
// and a time constant that is not positive switches the exponential term off. Nothing read from a
// file can make a conversion index outside a table or answer NaN.
class Gvar {
public:
  static constexpr int kNavWords = 640;  // words of the GVAR navigation block, "GVAR" the first
  static constexpr int kAttWords = 55;   // words of one attitude-angle block

  static constexpr double RADE_EQUA = 6378.388;
  static constexpr double RADE_POLE = 6356.912;
  static constexpr double RADE_MEAN = 6371.221;
  static constexpr double SOLAR_YR = 365.24219879;
  static constexpr double SIDER_YR = 366.24219879;
  static constexpr double SOLSID = 1.0027379092649011;
  static constexpr int REF_DATE = 90001;
  static constexpr int REF_TIME = 171537;
  static constexpr double PREC_VER_EQ = 25781.0;
  static constexpr double OBLIQ_ECLIP = 23.45;
  static constexpr double NOMORB = 42164.365;  // nominal orbit radius, km
  static constexpr double REQ = 6378.137;      // equatorial earth radius, km
  static constexpr double RPL = 6356.7533;     // polar earth radius, km
  static constexpr double FER = 0.9966473438874079;        // RPL / REQ
  static constexpr double FER2 = 0.003352656112592056;     // 1 - FER
  static constexpr double REQRPL2 = 1.0067391845079678;    // 1 / FER^2
  static constexpr double REQRPL3 = 0.006739184507967844;  // REQRPL2 - 1
  static constexpr double REQRPL4 = -0.01334333324545034;  // FER^4 - 1

  static constexpr int IMAGER = 0;
  static constexpr int SOUNDER = 1;

  // The imager's constants and an ideal satellite over longitude 0 until set() fills the terms.
  Gvar();

  // Fills every term from the 640 words of a GVAR block in host order (words[0] is word 1, the
  // type), then builds the model for the image time (initParams). Returns 1.
  int set(const int* words);

  // The instrument constants; with all four counts non-zero the elevation and scan bounds of the
  // current instrument come from the cycles and increments of the block. Returns 1.
  int initConstants(int nsCycles, int nsIncr, int ewCycles, int ewIncr);

  // Minutes since 1950 of a year, day of year (in the day field), hour, minute and second.
  static double epochTime(DateVal v);
  // The same from the two BCD words of a GVAR block (year and day, then the time of day).
  static double epochTime(unsigned date, unsigned time);
  // One attitude-angle block of 55 words; counts beyond the room of the arrays are cut to it.
  static int setAttitudeAngle(const int* words, AttitudeAngle& a);
  // The attitude of a series at solar orbit angle wa and te minutes after the exponential start.
  static double adjustAttitude(const AttitudeAngle& a, double wa, double te);
  // The instrument-to-earth rotation bt = b * (the small-angle rotation of the attitude).
  static int instMatrix(const Attitude& att, const double b[3][3], double bt[3][3]);

  // Orbit, position and rotations for the image time; returns 1.
  int initParams();

  // Earth point to instrument angles: 1, or 0 and -9999 angles when the point is not visible.
  int tran(const EarthPoint& ep, SatAngle& sa) const;
  // Instrument angles to earth point: 1, or 0 and -9999 when the line of sight misses the earth.
  int tran(const SatAngle& sa, EarthPoint& ep) const;
  // Instrument line and element to angles and back; return 1.
  int tran(const SatPoint& sp, SatAngle& sa) const;
  int tran(const SatAngle& sa, SatPoint& sp) const;
  // Earth point to image line and element (sounder lines and elements in tenths of a sounder
  // pixel, the numbering of its images): 1, or 0 and -9999 when the point cannot be seen or its
  // latitude is beyond a pole.
  int tran(const EarthPoint& ep, SatPoint& sp) const;
  // Image line and element to earth point; the caller's point is left as it is. 1, or 0 and -9999.
  int tran(const SatPoint& sp, EarthPoint& ep) const;

  int getSubPoint(EarthPoint& ep) const;  // sub-satellite latitude and longitude, degrees; 1
  // Scan angle per pixel and elevation angle per line of the instrument, radians.
  double getScanDelta() const { return scan_pix[instr]; }
  double getElevDelta() const { return elev_dln[instr]; }
  int getInstrument() const { return instr; }

  int idntfr = 0;
  int imcact = 0;
  float reflon = 0, refdis = 0, reflat = 0, refyaw = 0;
  Attitude ref_att;
  double epoch = 0;
  float edtime = 0;
  Attitude im_mot_cor;
  float ldr[13] = {};
  float rddr[11] = {};
  float dgl[9] = {};
  float doy[9] = {};
  float solinc = 0;
  float exptim = 0;
  AttitudeAngle raawds, paawds, yaawds, rmawds, pmawds;
  double imgtim = 0;
  int imgsnd = IMAGER;
  int imc = 0;

  double bt[3][3] = {};
  double q3 = 0;
  Attitude inst_att;
  float pma = 0, rma = 0;

  int inc_max[2] = {};
  float elev_bnds[2] = {}, scan_bnds[2] = {}, elev_inc[2] = {}, scan_inc[2] = {};
  float elev_dln[2] = {}, scan_pix[2] = {};

  int itype = 0;
  int instr = IMAGER;

  EarthPoint2 sat_sub;
  Point2 xs;
  double b[3][3] = {};
  double dr = 0;
  Angle phi, psi;
};

}  // namespace ZOL
