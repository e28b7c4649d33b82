// A generic navigation block of a McIDAS AREA file: the type and the first 20 parameters.
#pragma once

namespace ZOL {

class Swap;

// The first 128 words after the directory. Parameter i holds navigation word i + 2 (word 1 is the
// type); longitudes count positive west.
class AreaNav {
public:
  static constexpr int kWords = 128;
  static constexpr int kBytes = kWords * 4;
  static constexpr int kParams = 20;

  AreaNav();

  int init();  // type, the first seven parameters and the memo zero; returns 1
  // The 512 bytes of a block as the file holds them; parameters brought to host order. Returns 1.
  int set(const unsigned char* bytes, const Swap& swap);
  int print() const;

  // Navigation word n (2 to 21); 0 for any other n.
  int word(int n) const { return n >= 2 && n < kParams + 2 ? param[n - 2] : 0; }

  // Degrees of an angle written as signed DDDMMSS (degrees, minutes, seconds), as McIDAS writes
  // the angles of its map navigations: 1234530 is 123 degrees 45 minutes 30 seconds.
  static double fromDddmmss(int v);

  char type[4];
  int param[kParams];
  int npline;
  int npelem;
  int stdlat;
  int spacing;
  int nrmlon;
  int equrad;
  int eccent;
  int reserved[112];
  char memo[32];
};

}  // namespace ZOL
