// The display zone in which date labels may be written.
#pragma once

namespace ZOL {

// Zone name, clock mode and offset from UTC. The text form is [sign]NAME[:HOURS]: a leading '+' asks for
// the 12-hour clock, a leading '-' for the 12-hour clock with the UTC time in brackets; "-CST:-6" is
// CST, six hours west of UTC.
class Timezone {
public:
  char name[10];  // zone name, at most 4 characters used
  int pm;         // 0 24-hour clock, 1 12-hour with AM/PM, -1 12-hour with the UTC time in brackets
  int offset;     // seconds east of UTC; MISS while no zone is set

  Timezone();
  explicit Timezone(const char* text);

  int init();
  int set(const char* text);  // 0 (and an unset zone) for a null or empty text
  bool isSet() const;
  const char* getName() const { return name; }
  int getPM() const { return pm; }
  int getOffset() const { return offset; }
  int print() const;
};

}  // namespace ZOL
