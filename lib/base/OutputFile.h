// One output file on its way to its final name. A regular file is written under a temporary name
// in its own directory ("name.XXXXXX") and takes its final name only after every byte and the close
// succeeded, so a failed or interrupted run never leaves a truncated file under the final name nor
// destroys the previous one. Pipes ("|command"), the standard streams, devices and FIFOs are
// written in place. A link keeps pointing where it did: the file it names is the one replaced.
//
// Interrupted runs: while a temporary file exists its name is recorded where a signal handler can
// reach it. SIGINT, SIGTERM and SIGHUP then remove every recorded temporary file and end the
// process by the same signal with its default action, so the exit status still shows the signal.
// The handler is installed with the first temporary file, and only for signals whose disposition
// is still the default: a signal the caller ignores (nohup) or handles itself is left alone.
#pragma once

#include "base/File.h"
#include "base/String.h"

namespace ZOL {

class OutputFile {
public:
  OutputFile();
  ~OutputFile();  // an output neither committed nor discarded is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // 1 when open for writing, else 0 (an error is printed when the temporary file cannot be made).
  // An output still open is discarded first. After a failed open, commit or finish, errno holds the
  // reason the system gave; discard leaves errno as it found it.
  int open(const char* name);
  // Closes the file; the temporary file takes its final name when the close succeeded and is
  // removed otherwise. 1 when the output is complete under its final name; 0 when nothing was open.
  int commit();
  // Closes the file and removes the temporary file: the previous file under the final name stays.
  // Answers 1.
  int discard();
  // The end of every writer: commit when everything written so far succeeded (ok), else discard.
  // 1 when the output is complete under its final name.
  int finish(bool ok) { return ok ? commit() : (discard(), 0); }

  // The two ends of a file handler that reads its file in place and writes it through an
  // OutputFile. openByAccess: FileAttr::READ opens `in` with mode "r", FileAttr::WRITE opens `out`;
  // any other access opens nothing. 1 when open. closeByAccess: the file read is closed; a file
  // being written that no write finished is discarded, so it never takes its final name.
  static int openByAccess(int access, const char* name, File& in, OutputFile& out);
  static void closeByAccess(int access, File& in, OutputFile& out);

  bool isOpen() const { return out.isOpen(); }
  File& file() { return out; }
  // The temporary name, "" when the output is written in place or nothing is open.
  const char* tempName() const { return temp.valid() ? temp.get() : ""; }

private:
  void forget();

  File out;
  String temp;
  int slot;  // where the signal handler finds the temporary name, -1 when not recorded
};

}  // namespace ZOL
