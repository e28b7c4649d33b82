// One open file, pipe or standard stream: every reader and writer of the library goes through it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "base/FileAttr.h"
#include "base/String.h"

namespace ZOL {

class Buffer;

// Names: "-", "std" and "stdn" (any case) are the standard streams; a name starting with '|' (or a mode
// starting with 'p') is a shell command that the file writes into: pipes are opened for writing only,
// a pipe for reading is refused and no process starts. '~' expands to a home directory, and writing
// a file creates its missing parent directories.
// Results: counts, 1/0, or -1 when the object cannot do the operation (nothing open, or a read on a pipe).
// Offsets and sizes are 64-bit, so files over 2 GiB work.
class File : public FileAttr {
public:
  File();
  File(const char* name, const char* mode);
  File(const String& name, const char* mode);
  File(const char* name, int mode);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // 1 when open, else 0 (and the object stays closed). A File that still holds a stream closes it first.
  int open(const char* name, const char* mode);
  int open(const String& name, const char* mode);
  int open(const char* name, int code);  // READ "r", WRITE "w", APPEND "a"; any other code 0
  // Opens a file for a reader that goes through it more than once (a table read at every look-up,
  // a model run peeked and then read, a segment whose header and image are read apart). Only a
  // regular file is taken: a FIFO, a socket or a device is refused (notRegular() then holds), and so
  // are a folder (errno EISDIR), the standard streams and pipes. The refusal never waits: the name is
  // opened without blocking, so a FIFO without a writer is refused at once. 1 when open, else 0.
  int openRegular(const char* name);
  // Opens standard input for a reader that goes back in it, as openRegular opens a plain name.
  // Input redirected from a regular file is read through a stream of its own, from where standard
  // input stands. Input from a pipe, a FIFO or a socket, which cannot go back, is first copied to
  // its end into an unnamed temporary file (in $TMPDIR when it is set, else /tmp; a TMPDIR that
  // takes no file is not passed over) that the object then holds: the open waits until the writer
  // has closed its end. A terminal or another device is refused (notRegular() then holds): it
  // holds no file, and /dev/zero copied would never end. A folder is refused with errno EISDIR, and
  // a copy that cannot be made or written says so in openFailure. 1 when open.
  int openInputToReread();
  // The last open refused the name for not being a regular file.
  bool notRegular() const { return refusedType; }
  // Why the last open failed: "not a regular file" after that refusal; for a copy of standard input
  // that could not be made or written, the temporary folder and the system's reason ("no copy of it
  // can be made in the temporary folder /x (TMPDIR): No such file or directory"); else the system's
  // reason for err (the errno taken right after the failure), or "not readable" without one. The
  // text lives until the object opens again.
  const char* openFailure(int err) const;
  bool isOpen() const { return opened; }
  bool isPipe() const { return type == 1; }
  bool isStdio() const { return stype == 1; }
  bool isWriting() const { return access == 1; }
  FILE* getFP() const { return fp; }
  // 1 when everything written reached its destination; 0 when nothing was open or when the final
  // flush, the close or the pipe's command failed (a failed close is a failed write).
  int close();

  // Reading (refused on pipes: -1).
  int read(void* buf, int n);                // bytes read, 0 at end of file
  int read(void* buf, int size, int count);  // items read
  int read(Buffer& b);         // into the buffer's free space; the buffer's new length, -1 when not open
  int read(Buffer& b, int n);  // until the buffer holds n bytes or the file ends; its new length
  // The line readers (getLine, readLine, skipLine) give up on input that runs this many characters
  // without a line end: a device such as /dev/zero, or a binary file taken for text, would otherwise
  // be read for ever. They warn once and answer as at the end of the file until the file is opened,
  // rewound or repositioned again. A line of exactly this many characters still reads.
  static constexpr int kMaxLineRun = 4 * 1024 * 1024;

  // One line, in pieces: up to and including the newline, at most n-1 characters, then a NUL; the
  // characters stored, 0 at end of file (or on a pipe, or when nothing is open). A longer line comes
  // back over successive calls.
  int getLine(char* buf, int n);
  int getLine(String& s);  // n = the String's capacity
  // One whole line: like getLine, but the tail of a line longer than n-1 characters is read and thrown
  // away, so it never passes for a line of its own. *cut (when given) tells whether anything but the
  // newline was dropped. Every reader of text lines uses this.
  int readLine(char* buf, int n, bool* cut = nullptr);
  int readLine(String& s, bool* cut = nullptr);  // n = the String's capacity
  // One whole line of a file that may still be written: like readLine, but a line is taken only
  // when its newline is there. At the file's end, and at a line not yet ended (the start "48" of a
  // line that will read "480"), the answer is 0 and the position is put back where the line
  // begins, so that a later call reads the line once it is whole, and the lines appended after
  // what was the file's end.
  int readEndedLine(char* buf, int n, bool* cut = nullptr);
  // Drops characters through the next newline; 1, or 0 for a pipe, nothing open or a line that
  // runs past kMaxLineRun.
  int skipLine();
  // A line reader gave up on input that ran past kMaxLineRun without a line end (and warned).
  bool isEndless() const { return endless; }
  int scanf(const char* format, ...) __attribute__((format(scanf, 2, 3)));

  // Writing (files, standard streams and pipes); -1 when nothing is open.
  int write(const void* data, int n);                // bytes written
  int write(const void* data, int size, int count);  // items written
  int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));  // 0 when nothing open
  int vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  // Position (plain files and standard streams).
  bool endFile() const;  // a plain file at its end; false for standard streams and pipes
  int rewind();
  int64_t tell() const;  // -1 for a pipe or when nothing is open
  int seek(int64_t offset, int whence);  // 0 done, -1 failed (also for a pipe or nothing open)
  // The octets the stream read ahead of its position are dropped, the position kept: the next read
  // reads the file as it is now, after it was written over. (A seek alone may be served from the
  // stream's buffer; rewind drops it too.) 1 done; 0 for a pipe, a standard stream, a file open for
  // writing or nothing open.
  int forgetBuffered();
  // Bytes between the position and the end of a plain file, -1 when not known (a check for counts
  // read from the file before they are trusted).
  int64_t bytesLeft() const;
  // The system's reason for a failed open, write or close, as the writer left it in errno (taken
  // right after the failure); a failure without one (a short write) is "not written whole".
  static const char* writeFailure(int err);
  int setShare(int flag);
  int getShare() const { return shared; }

private:
  int reset();
  bool canRead() const { return opened && type == 0 && fp != nullptr; }
  int lineChar();  // the next character for a line reader; EOF at the end or past kMaxLineRun
  void restartLines();

  int type;    // 0 a file or standard stream, 1 a pipe
  int stype;   // 1 a standard stream
  FILE* fp;
  bool opened;
  int access;  // 1 writing or appending
  int shared;
  String label;     // the name as given to open, for the line readers' warning
  int64_t lineRun;  // characters the line readers took since the last line end
  bool endless;     // a line ran past kMaxLineRun: the line readers read no further
  bool refusedType; // the last open refused a name that is no regular file
  String failure;   // why the last open failed, where the system's reason alone does not say it
};

}  // namespace ZOL
