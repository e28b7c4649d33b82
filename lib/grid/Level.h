// A vertical level or a layer between two levels, with its codes and its texts.
#pragma once

#include <cstdint>

#include "base/Const.h"
#include "grid/VCoord.h"

namespace ZOL {

class String;

// Two ends, each a level type (the fixed-surface numbers of GRIB edition 2, those from 200 on the
// locally defined ones) and a value in the unit of its type. l2.type NONE marks a single level held
// in l1. Grid selectors, the own grid files and GRIB header lines carry a level as two integers, the
// edition 1 level type (toTypeCode) and a level code (toLevelCode), which decode(int, int) reads back.
//
// The two ends of a layer of one type are kept in one order whatever built the layer (setters, texts,
// codes, file readers), so that one layer always has one code: pressure, sigma, depth below ground and
// eta with the larger value first (the lower end in the atmosphere or the deeper end in the ground);
// every other type with the smaller value first. Ends of different types stay in the order given.
class Level {
public:
  struct Lev {
    int type;
    float lev;
  };

  static constexpr int NONE = Const::MISS;  // no level type: the missing value
  static constexpr int SND = 0;
  static constexpr int SFC = 1;
  static constexpr int CLD_BOT = 2;
  static constexpr int CLD_TOP = 3;
  static constexpr int FRZ = 4;
  static constexpr int LCL = 5;
  static constexpr int MWND = 6;
  static constexpr int TROP = 7;
  static constexpr int TOP = 8;
  static constexpr int SEABOT = 9;
  static constexpr int PR = 100;        // mb
  static constexpr int MSL = 101;
  static constexpr int HT = 102;        // m above mean sea level
  static constexpr int HAG = 103;       // m above ground
  static constexpr int SIG = 104;       // sigma, 0 to 1
  static constexpr int HYB = 105;       // level number
  static constexpr int HBG = 106;       // cm below ground
  static constexpr int POT = 107;       // K
  static constexpr int PAG = 108;       // mb above ground
  static constexpr int POT_VORT = 109;  // 10^-6 K m2/(kg s)
  static constexpr int ETA = 111;       // eta, 0 to 1
  static constexpr int MISC = 199;      // explicitly no level
  static constexpr int WHOLE = 200;
  static constexpr int TOP_FRZ = 204;
  static constexpr int GSCLD_BOT = 206;
  static constexpr int GSCLD_TOP = 207;
  static constexpr int BLCLD_BOT = 209;
  static constexpr int BLCLD_TOP = 210;
  static constexpr int BLCLD_LYR = 211;
  static constexpr int LCLD_BOT = 212;
  static constexpr int LCLD_TOP = 213;
  static constexpr int LCLD_LYR = 214;
  static constexpr int CLD_CEIL = 215;
  static constexpr int PBL = 220;
  static constexpr int MCLD_BOT = 222;
  static constexpr int MCLD_TOP = 223;
  static constexpr int MCLD_LYR = 224;
  static constexpr int HCLD_BOT = 232;
  static constexpr int HCLD_TOP = 233;
  static constexpr int HCLD_LYR = 234;
  static constexpr int CONV_BOT = 242;
  static constexpr int CONV_TOP = 243;
  static constexpr int CONV_LYR = 244;
  static constexpr int WBZERO = 245;
  static constexpr int MAXEPOT = 246;
  static constexpr int EQUILIB = 247;
  static constexpr int SCCLD_BOT = 248;
  static constexpr int SCCLD_TOP = 249;
  static constexpr int DCCLD_BOT = 251;
  static constexpr int DCCLD_TOP = 252;
  static constexpr int SCLW_BOT = 253;
  static constexpr int SCLW_TOP = 254;

  // Edition 1 type of a potential-vorticity surface (WMO code table 3). decode(int, int) also
  // accepts the older 130.
  static constexpr int PV_CODE = 117;

  // The level code of a level whose value cannot be coded in 32 bits. It is never -9999, which
  // selectors read as "any level", and no codable level has it.
  static constexpr int NO_CODE = INT32_MIN;

  Level();
  Level(int type, int value);
  Level(int type, float value1, float value2);
  Level(int type1, float value1, int type2, float value2);
  explicit Level(const char* text);

  int init();
  int set(int type, float value);                            // a single level
  int set(int type, float value1, float value2);             // a layer of one type
  int set(int type1, float value1, int type2, float value2);  // type2 NONE: a single level
  int set(const char* text);                                  // decode(text)

  // From an edition 1 type and a level code (the pair toTypeCode/toLevelCode write); 1.
  int decode(int typeCode, int levelCode);
  // From a level text ("500mb", "p850-700", "2m_ag", "sfc", "0-30mb_ag"). 0, with the level unset,
  // for a null or empty text, "level", "none" and "miss", and for a text whose numbers cannot be
  // coded; else 1.
  int decode(const char* text);
  // One end of a level text: 3 a named level, 1 a bare number, 2 a number with a unit word (or no
  // number).
  static int decodeLev(const char* text, Lev& out);

  static int toTypeCode(int type1, int type2);
  static int toTypeCode(int type);
  int toTypeCode() const;
  int toLevelCode() const;  // NO_CODE, with a warning, when the value does not fit the code

  int isLayer() const;
  int isPres() const;
  int isHght() const;
  int isPot() const;

  int toLabel(String& out) const;   // readable: "850-700 mb", "2 m AG", "Surface"
  int toString(String& out) const;  // compact token: "850-700mb", "2m_ag", "sfc"

  int getLower(VCoord& out) const;  // l1
  int getUpper(VCoord& out) const;  // l2
  int print() const;

  Lev l1;
  Lev l2;

private:
  int order();  // puts the two ends of a layer of one type in their one order
  int toText(bool label, String& out) const;
};

}  // namespace ZOL
