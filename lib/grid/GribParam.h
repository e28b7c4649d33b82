// One row of the GRIB parameter tables: how a field's parameter numbers translate into a variable.
#pragma once

namespace ZOL {

// GRIB edition 1 names a quantity by originating centre, parameter table version and parameter
// number, edition 2 by discipline, parameter category and parameter number. Two text tables under
// the database path give the abbreviation, units and long name of each:
//   "grib_var.lup"   edition centre table parameter abbreviation units long name
//                    (or, with the table version left out: edition centre parameter abbreviation ...)
//   "grib2_var.lup"  centre discipline category parameter abbreviation units long name
// A centre or table version of 0 in a row matches any. A '#' in the first column starts a comment.
// The index of a row is the "variable.lup" index of its abbreviation; a parameter without a row, or
// whose abbreviation "variable.lup" does not know, gets an index built from its numbers instead.
class GribParam {
public:
  static constexpr int kNameSize = 20;      // abbreviation, 19 characters
  static constexpr int kUnitsSize = 30;     // 29
  static constexpr int kLongNameSize = 80;  // 79
  static constexpr int kLineSize = 200;     // table lines are read as at most 199 characters
  static constexpr const char* kVer1Table = "grib_var.lup";
  static constexpr const char* kVer2Table = "grib2_var.lup";

  // The table that names the parameters of a GRIB edition: "grib2_var.lup" for edition 2, else
  // "grib_var.lup" (editions 0 and 1).
  static const char* tableName(int edition) { return edition == 2 ? kVer2Table : kVer1Table; }

  GribParam() { init(); }
  int init();  // every member missing or empty; 1
  // "GribParam ind: ... - src: ... disc: ... cat: ... param: ... - abbreviation units long name"
  int print() const;

  // The edition 1 row of the first line of "grib_var.lup" that matches; *matched (when given) tells
  // whether a line matched. Each call reads the table from its start; readers keep the rows they
  // have used in a GribParamCache. A parameter without a row is warned of ("No GRIB1 lookup ...");
  // a table that cannot be read (not there, not a regular file, no line end within the line
  // readers' limit) is warned of once for the run in place of its parameters, and not read again
  // while it stands as it is (LookupTable).
  static GribParam getVer1Param(int ver, int src, int table, int param, bool* matched = nullptr);
  // The edition 2 row from "grib2_var.lup", likewise.
  static GribParam getVer2Param(int src, int disc, int cat, int param, bool* matched = nullptr);

  // The index of a parameter without a usable row: its three numbers packed by thousands (centre,
  // table version, parameter in edition 1; discipline, category, parameter in edition 2).
  static int packIndex(int a, int b, int c);

  // The match rules of a remembered row: its centre and table version match when 0 or equal.
  bool isVer1(int ver, int src, int table, int param) const;
  bool isVer2(int src, int disc, int cat, int param) const;

  int ind;    // variable index
  int ver;    // GRIB edition (edition 1 table)
  int src;    // originating centre; 0 matches any
  int table;  // parameter table version (edition 1); 0 matches any
  int disc;   // discipline (edition 2)
  int cat;    // parameter category (edition 2)
  int param;  // parameter number
  char name[kNameSize];
  char units[kUnitsSize];
  char lname[kLongNameSize];
  int cnt;    // not used
};

}  // namespace ZOL
