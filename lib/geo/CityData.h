// One station of a station database: a city, an observing site or a radar site.
#pragma once

namespace ZOL {

// A plain record filled by CityFile::read. The text fields are fixed arrays filled by bounded copies;
// the one-letter flags and the trailing number are kept as read and not interpreted.
class CityData {
public:
  static constexpr int kNameSize = 17;    // 15 characters, room for a longer copy, and the NUL
  static constexpr int kCodeSize = 3;     // state and region: 2 characters and the NUL
  static constexpr int kIdSize = 10;      // identifier: at most 9 characters and the NUL
  static constexpr int kNoPriority = 9;   // priority of a record not read yet
  static constexpr float kHighestElev = 9000;  // elevations above this are the files' "unknown"

  CityData();
  int init();

  const char* getId() const { return id; }
  const char* getName() const { return name; }
  const char* getState() const { return state; }
  const char* getRegion() const { return region; }
  long getWmo() const { return wmo; }
  float getLat() const { return lat; }
  float getLon() const { return lon; }
  float getElev() const { return el; }
  int getPrior() const { return prior; }
  int getNum() const { return num; }
  char getMos() const { return mos; }
  char getUa() const { return ua; }
  // One line in the column order of the station files, on standard output; answers 0.
  int print() const;

  char name[kNameSize];
  char state[kCodeSize];
  char region[kCodeSize];
  char id[kIdSize];
  int prior;
  char mos;
  char ua;
  float lat;
  float lon;
  float el;
  long wmo;
  int num;
};

}  // namespace ZOL
