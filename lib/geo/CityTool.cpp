/*
 * Finds stations by identifier, name or WMO number, and converts between WMO numbers and
 * five-character identifiers. search takes its path from getFilename and reads the station file
 * from the start until a record matches; locate reduces that record to a position. compareData
 * works the other way round, testing one record already read against a list of words. toId and
 * toWmo use no file, only the block table they share. Nothing is kept between calls, so each
 * search opens and reads the file anew.
 */
#include "geo/CityTool.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/FileTool.h"
#include "base/String.h"
#include "base/StrLib.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "geo/CityData.h"
#include "geo/CityFile.h"
#include "geo/EarthPoint.h"

namespace ZOL {

namespace {

// WMO station blocks and the identifier prefix of each. One letter: the letter and the last four
// digits; two characters: the prefix and the last three digits. Every two-character block lies
// within one thousand, and no prefix has two blocks whose last three digits overlap, so the prefix
// and the three digits lead back to exactly one number.
struct WmoBlock {
  // Both ends belong to the block.
  int first;
  int last;
  // One or two characters; a NUL at prefix[1] is how toId and toWmo tell the one-letter kind.
  const char* prefix;
};

// Serves both directions, so a change here alters toId and toWmo together. toWmo skips one-letter
// prefixes when it goes through the table and handles them in its switch, so a new one-letter
// block needs a case there too. A two-character block must not cross a thousand, because toWmo
// rebuilds the number from the thousand of first.
const WmoBlock kBlocks[] = {
    {1000, 1499, "EN"},
    {2000, 2699, "ES"},
    {2800, 2999, "EF"},
    {3000, 3949, "EG"},
    {3950, 3999, "EI"},
    {4000, 4099, "BI"},
    {4100, 4399, "BG"},
    {6000, 6199, "EK"},
    {6200, 6399, "EH"},
    {6400, 6499, "EB"},
    {6500, 6599, "EL"},
    {6600, 6799, "LS"},
    {7000, 7999, "LF"},
    {8000, 8499, "LE"},
    {8500, 8579, "LP"},
    {10000, 10999, "ED"},
    {11000, 11399, "LO"},
    {11400, 11999, "LK"},
    {12100, 12699, "EP"},
    {12700, 12999, "LH"},
    {13000, 13599, "LY"},
    {13600, 13699, "LA"},
    {14000, 14299, "LJ"},
    {15000, 15499, "LR"},
    {15500, 15999, "LB"},
    {16000, 16599, "LI"},
    {16600, 16999, "LG"},
    {17000, 17599, "LT"},
    {17600, 17699, "LC"},
    {20000, 29999, "U"},
    {30000, 39999, "X"},
    {40000, 40099, "OS"},
    {40100, 40149, "OL"},
    {40150, 40199, "LL"},
    {40250, 40349, "OJ"},
    {40350, 40499, "OE"},
    {40500, 40599, "OK"},
    {40600, 40699, "OR"},
    {40700, 40899, "OI"},
    {40900, 40999, "OA"},
    {41000, 41149, "OE"},
    {41150, 41159, "OB"},
    {41160, 41179, "OE"},
    {41180, 41239, "OT"},
    {41240, 41319, "OM"},
    {41320, 41409, "OY"},
    {41410, 41499, "OD"},
    {41500, 41799, "OP"},
    {41800, 41999, "VG"},
    {42000, 42999, "VI"},
    {43000, 43999, "VO"},
    {44000, 44399, "ZM"},
    {44400, 44499, "VN"},
    {45000, 45099, "VH"},
    {46000, 46999, "RC"},
    {47000, 47079, "ZK"},
    {47080, 47199, "RK"},
    {47400, 47999, "RJ"},
    {48000, 48199, "VB"},
    {48300, 48599, "VT"},
    {48600, 48689, "WM"},
    {48690, 48699, "WS"},
    {48800, 48929, "VV"},
    {48930, 48959, "VL"},
    {48960, 48999, "VD"},
    {50000, 59999, "Z"},
    {60000, 60049, "GC"},
    {60050, 60319, "GM"},
    {60320, 60339, "GE"},
    {60350, 60699, "DA"},
    {60700, 60799, "DT"},
    {61000, 61099, "DR"},
    {61100, 61299, "GA"},
    {61400, 61499, "GQ"},
    {61600, 61699, "GO"},
    {61700, 61749, "GB"},
    {61750, 61799, "GG"},
    {61800, 61849, "GU"},
    {61850, 61899, "GF"},
    {62000, 62299, "HL"},
    {62300, 62499, "HE"},
    {62600, 62999, "HS"},
    {63000, 63099, "HA"},
    {63100, 63149, "HF"},
    {63150, 63299, "HC"},
    {63300, 63499, "HA"},
    {63600, 63979, "HK"},
    {63980, 63999, "FS"},
    {64000, 64360, "FZ"},
    {64380, 64389, "HR"},
    {64390, 64399, "HB"},
    {64400, 64499, "FC"},
    {64500, 64599, "FO"},
    {64600, 64699, "FE"},
    {64700, 64799, "FT"},
    {64800, 64849, "FG"},
    {64850, 64999, "FK"},
    {65000, 65299, "DN"},
    {65300, 65349, "DB"},
    {65350, 65399, "DX"},
    {65400, 65499, "DG"},
    {65500, 65524, "DF"},
    {65525, 65599, "DI"},
    {65600, 65699, "GL"},
    {66000, 66999, "FN"},
    {67000, 67199, "FM"},
    {67200, 67399, "FQ"},
    {67400, 67753, "FL"},
    {67755, 67789, "FV"},
    {67790, 67799, "FW"},
    {67800, 67999, "FV"},
    {68000, 68999, "FA"},
    {69000, 69999, "KQ"},
    {70000, 70999, "PA"},
    {71000, 71999, "CY"},
    {72000, 72999, "K"},
    {74000, 74999, "K"},
    {76000, 76999, "MM"},
    {78000, 78199, "MY"},
    {78200, 78379, "MU"},
    {78380, 78384, "MW"},
    {78385, 78399, "MK"},
    {78400, 78449, "MT"},
    {78450, 78499, "MD"},
    {78500, 78519, "MH"},
    {78520, 78534, "TJ"},
    {78535, 78550, "TI"},
    {78580, 78599, "MZ"},
    {78600, 78649, "MG"},
    {78650, 78699, "MS"},
    {78700, 78729, "MH"},
    {78730, 78759, "MN"},
    {78760, 78789, "MR"},
    {78790, 78819, "MP"},
    {78840, 78864, "TK"},
    {78865, 78889, "TN"},
    {78890, 78899, "TF"},
    {78900, 78919, "TD"},
    {78920, 78939, "TF"},
    {78940, 78959, "TL"},
    {78960, 78979, "TT"},
    {78980, 78999, "TN"},
    {80000, 80399, "SK"},
    {80400, 80999, "SV"},
    {81000, 81199, "SY"},
    {81200, 81399, "SM"},
    {81400, 81599, "SO"},
    {82000, 82999, "SB"},
    {83000, 83999, "SZ"},
    {84000, 84299, "SE"},
    {84300, 84999, "SP"},
    {85000, 85399, "SL"},
    {85400, 85999, "SC"},
    {86000, 86299, "SG"},
    {86300, 86599, "SU"},
    {87000, 87999, "SA"},
    {88000, 88999, "SF"},
    {91000, 91199, "PH"},
    {91250, 91259, "PK"},
    {91260, 91299, "PH"},
    {91300, 91359, "PT"},
    {91360, 91379, "PK"},
    {91380, 91399, "PL"},
    {91400, 91449, "PT"},
    {91450, 91499, "PL"},
    {91500, 91549, "AG"},
    {91550, 91569, "NV"},
    {91570, 91599, "NW"},
    {91600, 91649, "NG"},
    {91650, 91699, "NF"},
    {91700, 91749, "N1"},
    {91750, 91759, "NL"},
    {91760, 91769, "NS"},
    {91770, 91799, "NF"},
    {91800, 91849, "NC"},
    {91900, 91959, "NT"},
    {92000, 92999, "AY"},
    {93000, 93999, "NZ"},
    {94100, 95999, "Y"},
    {96000, 96999, "WI"},
    {97000, 97999, "WA"},
    {98000, 98999, "RP"},
};

// Null is a normal answer, as the table has gaps: 73000 lies between the two K blocks and belongs
// to none.
const WmoBlock* findBlock(int wmo) {
  for (const WmoBlock& b : kBlocks) {
    if (wmo >= b.first && wmo <= b.last) return &b;
  }
  return nullptr;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The WMO number written as five digits, the form in which station texts give it.
void wmoText(long wmo, char* out, int size) { snprintf(out, size, "%5.5ld", wmo); }

}  // namespace

// A null name falls back on the resource city_file, then on "sao.cty". For "none" the answer is 0
// and path is left as it was, so a caller that tests the path must pass in a fresh one. An answer
// of 1 does not say that the file exists.
int CityTool::getFilename(const char* name, String& path) {
  if (!name) name = Zol::getResrc("city_file", "sao.cty");
  if (StrLib::iequal(name, "none")) return 0;
  FileTool::addPath(Zol::getDatabasePath(), name, path);
  return 1;
}

// The first match in file order wins. Each record is read straight into d, so after an answer of 0
// d may hold the last station read, and callers must go by the answer.
int CityTool::search(const char* file, const char* text, CityData& d) {
  String path;
  getFilename(file, path);  // "none" leaves the path empty, and the open below fails
  CityFile cities;
  if (!path.valid() || !cities.open(path.get(), 0)) return 0;
  // Level 8 is outside the default mask, which enables 1 to 6, so this shows only when asked for.
  Zol::outMessage(8, "Searching the city database file for: %s ...\n", text ? text : "");
  if (!text) return 0;
  cities.rewind();
  char wmo[24];
  int found = 0;
  while (cities.read(d)) {
    wmoText(d.wmo, wmo, sizeof wmo);
    // The number is compared as five-digit text: station 3005 is found by "03005", not by "3005".
    if (StrLib::iequal(d.id, text) || StrLib::iequal(d.name, text) || StrLib::equal(wmo, text)) {
      found = 1;
      // Another read would overwrite the match in d.
      break;
    }
  }
  cities.close();
  return found;
}

int CityTool::locate(const char* file, const char* text, EarthPoint& p) {
  // Clears the point first, so that a failed search does not leave an earlier position in it.
  p.init();
  CityData d;
  if (!search(file, text, d)) return 0;
  p.set(d.lat, d.lon);
  return 1;
}

// Answers the index of the first word that fits the station. The order of the words decides, not
// the kind of match, since each word is tried as number, identifier and name before the next one.
// Null entries are passed over but still count in the index.
int CityTool::compareData(const Strings& words, const CityData& d) {
  char wmo[24];
  wmoText(d.wmo, wmo, sizeof wmo);
  for (int i = 0; i < words.getNum(); i++) {
    const char* w = words.getString(i);
    if (!w) continue;
    int len = int(strlen(w));
    if (len == 5 && StrLib::equal(w, wmo)) return i;
    if (StrLib::iequal(w, d.id)) return i;
    // Words of up to four characters are not tried as names, which keeps a short identifier from
    // being taken for part of a city name.
    if (len > 4 && StrLib::iequal(d.name, w, len)) return i;
  }
  // 0 is a valid index, so callers must test for >= 0.
  return -1;
}

// Writes five characters and the NUL; id must have room for kIdBytes. For example 72403 gives
// "K2403", 12375 gives "EP375", and 73000, which is in no block, gives "73000".
int CityTool::toId(int wmo, char* id) {
  if (!id) return 0;
  // Done before the range test, so a refused number leaves an empty text.
  id[0] = '\0';
  if (wmo < 0 || wmo > 99999) return 0;
  const WmoBlock* b = findBlock(wmo);
  if (!b) {
    snprintf(id, kIdBytes, "%5.5d", wmo);
  } else if (b->prefix[1] == '\0') {
    snprintf(id, kIdBytes, "%c%4.4d", b->prefix[0], wmo % 10000);
  } else {
    snprintf(id, kIdBytes, "%.2s%3.3d", b->prefix, wmo % 1000);
  }
  return 1;
}

// Reverses toId. Letters must be upper case to match a prefix. The answer 0 goes with 99999, but
// the digits "99999" give that number with answer 1, so test the answer and not the number.
int CityTool::toWmo(const char* id, int& wmo) {
  wmo = 99999;
  if (!id || strlen(id) != 5) return 0;
  if (isDigit(id[0]) && isDigit(id[1]) && isDigit(id[2]) && isDigit(id[3]) && isDigit(id[4])) {
    wmo = (id[0] - '0') * 10000 + (id[1] - '0') * 1000 + (id[2] - '0') * 100 + (id[3] - '0') * 10 + (id[4] - '0');
    return 1;
  }
  if (!isalpha((unsigned char)id[0]) || !isDigit(id[2]) || !isDigit(id[3]) || !isDigit(id[4])) return 0;
  int last3 = (id[2] - '0') * 100 + (id[3] - '0') * 10 + (id[4] - '0');
  // A digit in second place suggests a one-letter prefix with four digits: "Y4767" gives 90000 +
  // 4767 = 94767.
  if (isDigit(id[1])) {
    int last4 = (id[1] - '0') * 1000 + last3;
    switch (id[0]) {
      case 'U': wmo = 20000 + last4; return 1;
      case 'X': wmo = 30000 + last4; return 1;
      case 'Z': wmo = 50000 + last4; return 1;
      case 'Y': wmo = 90000 + last4; return 1;
      case 'K':
        // K stands for two blocks, and the second character tells which: "K2403" gives 72403 and
        // "K4403" gives 74403.
        if (id[1] == '2') { wmo = 72000 + last3; return 1; }
        if (id[1] == '4') { wmo = 74000 + last3; return 1; }
        break;
      // Goes on to the table instead of giving up, because the prefix "N1" has a digit in second
      // place too: "N1710" is found there as 91710.
      default: break;
    }
  }
  for (const WmoBlock& b : kBlocks) {
    if (b.prefix[1] == '\0' || b.prefix[0] != id[0] || b.prefix[1] != id[1]) continue;
    // The range picks the right block when a prefix has several. "OE120" misses 40350 to 40499,
    // since 120 is not within 350 to 499, but fits 41000 to 41149 and gives 41000 + 120 = 41120.
    if (last3 >= b.first % 1000 && last3 <= b.last % 1000) {
      wmo = b.first - b.first % 1000 + last3;
      return 1;
    }
  }
  // An unknown prefix keeps what the identifier does say: the station's place in its block.
  wmo = last3;
  return 1;
}

}  // namespace ZOL
