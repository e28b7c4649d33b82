// Station look-ups in a station database, and WMO numbers to and from prefixed identifiers.
#pragma once

namespace ZOL {

class CityData;
class EarthPoint;
class String;
class Strings;

class CityTool {
public:
  static constexpr int kIdBytes = 6;  // an identifier from toId: 5 characters and the NUL

  // The path of a station file in the database path; a null name takes the resource "city_file"
  // (default "sao.cty"). "none" in any case answers 0; otherwise 1, found or not.
  static int getFilename(const char* name, String& path);
  // The first station whose identifier or name equals text (case ignored), or whose WMO number
  // written with five digits does; 1 with the station in d, else 0.
  static int search(const char* file, const char* text, CityData& d);
  // The position of the station search finds; p is all missing when there is none.
  static int locate(const char* file, const char* text, EarthPoint& p);
  // The index of the first word that names the station (five-digit WMO number, identifier, or the
  // start of the name of more than four characters), -1 when none does.
  static int compareData(const Strings& words, const CityData& d);

  // The identifier of a WMO number: the country block's prefix and the last digits (72469 gives
  // K2469, 1234 EN234) or the five digits alone. id holds at least kIdBytes bytes. A number outside
  // 0..99999 (the missing number among them) has no identifier: id is empty and the answer 0.
  static int toId(int wmo, char* id);
  // The WMO number of an identifier, the inverse of toId; wmo is 99999 when the answer is 0.
  static int toWmo(const char* id, int& wmo);
};

}  // namespace ZOL
