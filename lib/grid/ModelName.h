// The short name of a generating model, by originating centre and model number ("mod_name.lup").
#pragma once

namespace ZOL {

class String;

// "mod_name.lup" under the database path holds one model a line: "centre:model name", or, for the
// centre 7, "model name". A '#' in the first column starts a comment; an empty line ends the table.
// The object remembers the last name it found, so asking once per field of a GRIB file reads the
// table only when the model changes.
class ModelName {
public:
  static constexpr int kNameSize = 20;  // 19 characters, the room a grid's model name has
  static constexpr int kLineSize = 80;  // lines are read as at most 79 characters
  static constexpr int kShortFormCentre = 7;

  ModelName();
  int init();
  // The model's name, "" when the table holds no such model or cannot be opened. The text belongs
  // to the object and stays valid until the next look-up.
  const char* get(int src, int mod);
  int get(int src, int mod, String& out);  // out = get(src, mod); 1

private:
  int src;
  int mod;
  char name[kNameSize];
};

}  // namespace ZOL
