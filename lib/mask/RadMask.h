// The winter precipitation mask: six low-level temperature and humidity fields of one hourly model
// run, remapped onto the mask's domain, and the two answers drawn from them at a cell or a point:
// the winter precipitation flag and the radar filter class of a site.
#pragma once

#include <cstdint>
#include <string>

#include "base/Date.h"
#include "geo/Domain.h"
#include "grid/Grid.h"

namespace ZOL {

class DomainVal;
class EarthPoint;
class Filename;
class GridSpec;

class RadMask {
public:
  static constexpr int kModelSize = 20;  // 19 characters and the NUL
  static constexpr int kFields = 6;

  // Winter precipitation flags.
  static constexpr int NONE = 0;   // no winter precipitation
  static constexpr int MIXED = 1;  // a warm layer aloft over a freezing surface
  static constexpr int SNOW = 2;   // cold through the low layers

  RadMask();
  ~RadMask();
  RadMask(const RadMask&) = delete;
  RadMask& operator=(const RadMask&) = delete;

  // Model "ruc", the automatic forecast-hour choice, header files used. Resets nothing else. 1
  int init();
  int setModel(const char* name);  // 19 characters kept; 1
  int setForeHour(int hour);       // MISS restores the automatic choice; 1
  int useHdrFile(bool b);          // 1
  int setDomain(const Domain& d);  // 1
  int setDomain(const DomainVal& d);  // 1
  int getDate(Date& d) const;      // the run's date; 1
  // Why the last gathering answered 0, in one line without its newline: the files tried, a run
  // file that is there but cannot be read (with the system's reason), is not a regular file, is
  // smaller than its convention's minimum or whose folder does not exist, the fields the file lacks
  // (by the selectors looked for) and a message the file ends inside, or the table that is not in
  // the database path or cannot be read (with its path and why). Empty after a gathering that
  // found all six fields. The gathering itself does not print it: its caller tells it once.
  const char* getCause() const { return cause.c_str(); }
  int getHour() const { return hour; }
  int getForeHour() const { return fhour; }
  const char* getModel() const { return model; }

  // Gathering: the six fields of the run that f names, each remapped onto the domain. 1 when all
  // six were found; 0 when the file does not open, when fields are missing (one debug line each),
  // when a wanted variable is not in "variable.lup" or a temperature cannot be converted to
  // degrees Celsius, each with its cause (getCause). A field that matched but holds no values, or
  // has no map position to be remapped from, is missing.
  int getGrids(Filename& f);
  int getGrids(const char* spec);  // the run through the model's convention and a time spec
  int getGrids();                  // the latest run
  int getGrids(const Date& d);     // the run of that date

  // The flag rule on the 2 m, 60-90 mb and 150-180 mb above-ground temperatures (degrees C):
  // NONE, MIXED, SNOW, or MISS when any of the three is missing.
  static int getWinterFlag(float ts, float t60, float t150);
  int getWinterFlag(int i, int j) const;
  int getWinterFlag(EarthPoint& p) const;

  // The radar filter class 0 to 6 at a point, from the six fields interpolated there and the run's
  // hour; MISS when any of the six is missing at the point (outside the model grid, a missing cell).
  int getSiteFilter(EarthPoint& p) const;
  // The class rule itself on the values at a point, unclamped and clamped to 0..6; MISS when any
  // input is missing.
  static int rawSiteClass(float ts, float rs, float t0, float r150, int hour);
  static int siteClass(float ts, float rs, float t0, float r150, int hour);

  // The flag of every cell into mask, with the 2 m temperature's header and the info label
  // "Winter Precip Mask"; gathers the latest run first when nothing is gathered. 1, or 0 (mask
  // left empty) when there is nothing to take the flags from.
  int getWinter(Grid& mask);

  int print() const;  // the six grids

  // Whether a value is the missing value (or no number at all): temperatures in degrees C and
  // humidities in percent are never below -100 otherwise.
  static bool isMissing(float v);

  // The forecast hour that the selectors ask for: fhour when set, else the run's age in whole hours
  // when it is 0 to 3 (the field valid now), else 1.
  static int chooseForeHour(int fhour, int offset);

  // Whether the field loop is stuck after `idle` answers in a row that described no field at one
  // message offset. Without a header file (hdrOctets < 0) a thousand such answers are. Through a
  // header file every answer has taken one of its lines, so a file of hdrOctets octets may give up
  // to that many before the loop is stuck.
  static bool isStalled(int64_t idle, int64_t hdrOctets);

  // What a gathering holds of a wanted field: the field, nothing that matched, a matching field
  // without values (a packing the reader does not unpack), or one without a map position (a grid
  // type the reader does not place), which cannot be remapped onto the mask's domain.
  enum FieldState { FOUND = 0, ABSENT = 1, NO_VALUES = 2, NO_POSITION = 3 };
  // The state of a field that matched a wanted selector, as read: FOUND, NO_VALUES or NO_POSITION.
  static int fieldState(const Grid& g);

  // The short names used in messages (Tsfc, Rsfc, T150, R150, T60, T0) in selector order.
  static const char* fieldName(int k);

private:
  // What one walk through a run's file found.
  struct Scan {
    int state[kFields];  // FieldState of each wanted field
    int foreHour;        // the forecast hour the selectors asked for
    bool opened;         // the file opened
    int64_t cutAt;       // offset of a message the file does not hold whole, -1 when none
    bool edition[3];     // fields of GRIB editions 0, 1 and 2 were met
  };
  Grid* target(int k);
  bool gather(Filename& f, Scan& scan);
  bool modelConv(char* conv, int size);
  int gatherRun(Filename& f, const char* conv, const char* spec, const Date* late);
  void describeAbsentRun(const Filename& f, const char* conv, const char* spec, const Date* late);
  void describeLack(const Filename& f, const Scan& scan);

  char model[kModelSize];
  Date fdate;
  Domain domain;
  Grid gtsfc;
  Grid grsfc;
  Grid gt0;
  Grid gt60;
  Grid gt150;
  Grid gr150;
  int fhour;
  int hour;
  bool use_hdr;
  std::string cause;
};

}  // namespace ZOL
