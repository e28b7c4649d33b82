// The short name of a generating model, by originating centre and model number ("mod_name.lup").
#pragma once

namespace ZOL {

class String;

// "mod_name.lup" under the database path holds one model a line: "centre:model name", or, for the
// centre 7, "model name". A '#' in the first column starts a comment; an empty line ends the table.
// The object remembers the last name it found, and every look-up that found nothing: asking once
// per field of a GRIB file reads the table once per model, whatever the table holds. A table that
// cannot be read (not there, not a regular file, or running without a line end past the line
// readers' limit) is not tried again by this object, nor, while it stands as it is, by any other of
// the run (LookupTable): one read and one warning, whatever the number of pairs.
class ModelName {
public:
  static constexpr int kNameSize = 20;  // 19 characters, the room a grid's model name has
  static constexpr int kLineSize = 80;  // lines are read as at most 79 characters
  static constexpr int kShortFormCentre = 7;
  static constexpr int kMaxMissed = 16;  // pairs remembered as not in the table; the oldest goes first

  ModelName();
  int init();  // forgets the name found, the pairs not found and a table that could not be opened; 1
  // The model's name, "" when the table holds no such model or cannot be opened. The text belongs
  // to the object and stays valid until the next look-up.
  const char* get(int src, int mod);
  int get(int src, int mod, String& out);  // out = get(src, mod); 1

private:
  bool isMissed(int src, int mod) const;
  void addMissed(int src, int mod);

  int src;
  int mod;
  char name[kNameSize];
  bool unopened;  // the table could not be read: no look-up reads it again
  int missedSrc[kMaxMissed];
  int missedMod[kMaxMissed];
  int nmissed;    // pairs remembered, at most kMaxMissed
  int nextMissed; // the slot the next pair takes
};

}  // namespace ZOL
