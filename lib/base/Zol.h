// The program context: resource table, program name, database path, message mask, "now", exit codes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <cstdint>

#include "base/Const.h"
#include "base/Convert.h"
#include "base/Resrc.h"

namespace ZOL {

// Static data and static operations only: every class and program reaches it without a reference.
// The start-up fills it right after the resource table is built; everything else reads it. Every
// program holding it sees a write beyond the file-size limit (ulimit -f) fail with EFBIG, reported
// and cleaned up as any failed write, instead of being ended by SIGXFSZ.
//
// Message levels (level L is bit L-1 of the mask): none 0, print 1, error 2, warn 3, mess 4,
// out1..out8 5..12, debug1..debug8 13..20 ("debug" is debug8). The default mask 0x3f enables 1 to 6.
class Zol : public Const, public Convert {
public:
  enum Error {
    NOERR = 0,
    NORUN = 1,
    MISC = 2,
    NOMEMORY = 3,
    NOGRAPH = 4,
    NOINIT = 5,
    NOFILE = 6,
    NODBASE = 7,
    NOWRITE = 8,
    NOINPUT = 9,
    NODATA = 10
  };

  static constexpr int kDefaultMask = 0x3f;
  static constexpr int kProgNameSize = 20;  // 19 characters and the NUL

  // The program-wide resource table.
  static Resrc resrc;

  // Resources (forward to resrc). getResrc(name): value, "" when set without value, null when absent.
  static const char* getResrc(const char* name);
  static const char* getResrc(const char* name, const char* def);
  // The value read as a number when its first character is a digit, else def ("-5" and ".5" give def).
  static int getResrc(const char* name, int def);
  static float getResrc(const char* name, float def);
  static float getResrc(const char* name, double def) { return getResrc(name, (float)def); }
  static int getResrcType(const char* name);
  static int addResrc(const char* name, const char* value, int kind);
  static int putResrc(const char* name, const char* value);
  static int setResrc(const char* name, const char* value);
  static int appendResrc(const char* name, const char* value);  // joined with a newline
  static int rewindResrc();
  static const char* nextResrc();
  static int printAllResrc();

  // Program name and paths.
  static int setProgramName(const char* name);  // cut to 19 characters
  static const char* getProgramName();          // "ZOL" while none is set
  static int setDatabasePath(const char* path);
  static const char* getDatabasePath();         // "" while none is set
  // "Now" in seconds since 1970 (64-bit); MISS means the clock gives the current time.
  static int64_t getInitTime();
  static int setInitTime(int64_t seconds);
  static const char* getVersion();
  static int getError();
  static int setError(int code);

  // Messages; callers supply their own line ends. Every operation answers 1.
  static int outMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static int outMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static int outDebug(int n, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static int outDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // Always printed, to standard error (standard output while zolerrtoout is set).
  static int outError(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static int outWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static int print(const char* text);  // the text as it is, never as a format
  // Errors and warnings held back: from holdErrors on they are kept instead of printed, until
  // releaseErrors prints them in their order (say true) or drops them (false). A reading that may
  // be thrown away and done again holds what it says, so that only the reading kept speaks. Holds
  // nest: holdErrors answers a mark for releaseErrors, and what an inner hold lets through waits for
  // the outer one.
  static size_t holdErrors();
  static int releaseErrors(size_t mark, bool say);
  // What has been held since the mark (empty when nothing is held).
  static std::string heldSince(size_t mark);

  // Message mask.
  static int setMessageLevel(int level);          // mask = 2^level - 1
  static int setMessageLevel(const char* text);   // the syntax of the resource "message"
  static int getMessageLevel();
  static bool checkMessage(int level);
  static bool isDebug();       // any of debug1..debug8
  static bool isDebug(int n);  // level debug n+1

  // Process helpers.
  [[noreturn]] static void exit(Error code);
  static double getTime();  // seconds since 1970 with microseconds
  static int sleep(float seconds);
  static int pause();
  static long getVirtMem();  // bytes, 0 when the status file cannot be read

  // The mask a message-level text gives when applied to mask (the parser behind setMessageLevel).
  static int parseMessageLevel(const char* text, int mask);
  // The level a level word names (case ignored), -1 when it names none.
  static int findMessageLevel(const char* word);

private:
  static int error;
  static int message_mask;
  static int64_t init_time;
  static char* datapath;
  static char progname[kProgNameSize];
};

}  // namespace ZOL
