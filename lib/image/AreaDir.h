// The 64-word directory at the start of a McIDAS AREA file.
#pragma once

#include <cstdint>

namespace ZOL {

class Swap;

// Members in the order of the words (word 1 first). Numbers are unsigned 32-bit words in host
// order except the three signed corner coordinates; the comment and the source and calibration
// types are text and keep the file's byte order.
class AreaDir {
public:
  static constexpr int kWords = 64;
  static constexpr int kBytes = kWords * 4;

  AreaDir();

  int init();  // words 1 to 53 zero; returns 1
  // The 256 bytes of a directory as the file holds them, number words brought to host order by
  // swap. Returns 1.
  int set(const unsigned char* bytes, const Swap& swap);
  int print() const;

  uint32_t status;     // 1 area status
  uint32_t type;       // 2 version, 4
  uint32_t satid;      // 3 sensor source number
  uint32_t ndate;      // 4 nominal date, YYYDDD
  uint32_t ntime;      // 5 nominal time, HHMMSS
  int32_t lcor;        // 6 upper-left image line
  int32_t ecor;        // 7 upper-left image element
  int32_t zcor;        // 8 upper-left z coordinate
  uint32_t lsiz;       // 9 lines
  uint32_t esiz;       // 10 elements per line
  uint32_t zsiz;       // 11 bytes per element
  uint32_t lres;       // 12 line resolution (full-resolution lines per line)
  uint32_t eres;       // 13 element resolution
  uint32_t bands;      // 14 bands
  uint32_t yzprefix;   // 15 line prefix length in bytes
  uint32_t projnum;    // 16 project number
  uint32_t cdate;      // 17 creation date
  uint32_t ctime;      // 18 creation time
  uint32_t filtmap;    // 19 band map
  uint32_t imageid;    // 20 image identifier
  uint32_t resvid[4];  // 21-24 sensor-specific words
  char comments[32];   // 25-32 comment
  uint32_t calkey;     // 33 calibration block offset
  uint32_t navkey;     // 34 data block offset (zero-based, from the start of the file)
  uint32_t navkey2;    // 35 navigation block offset
  uint32_t lprefix;    // 36 validity code
  uint32_t pdl[8];     // 37-44 PDL words
  uint32_t band8;      // 45 band 8 source
  uint32_t idate;      // 46 actual start date
  uint32_t itime;      // 47 actual start time
  uint32_t startscan;  // 48 actual start scan
  uint32_t doclen;     // 49 prefix documentation length
  uint32_t callen;     // 50 prefix calibration length
  uint32_t levlen;     // 51 prefix band list length
  char stype[4];       // 52 source type
  char ctype[4];       // 53 calibration type
  uint32_t reserved[10];  // 54-63
  uint32_t ncards;        // 64 comment cards of 80 characters, at the data offset in distributed files
};

}  // namespace ZOL
