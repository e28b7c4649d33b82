// What the tests of a GRIB file that changes while it is read share: the fields a reader hands out
// (values and bulletin headings), what a fresh reader of the same octets hands out, what the reader
// said, and writers that append or write over octets so that the reader sees the change.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grid/GribFile.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"
#include "GribReadBack.h"

namespace GribChange {

using Fields = std::vector<std::vector<float>>;

struct Read {
  Fields fields;
  std::vector<std::string> headings;
  bool operator==(const Read& o) const { return fields == o.fields && headings == o.headings; }
};

inline Read& operator+=(Read& a, const Read& b) {
  a.fields.insert(a.fields.end(), b.fields.begin(), b.fields.end());
  a.headings.insert(a.headings.end(), b.headings.begin(), b.headings.end());
  return a;
}

inline std::ostream& operator<<(std::ostream& os, const Read& r) {
  os << r.fields.size() << " fields:";
  for (size_t i = 0; i < r.fields.size(); i++)
    os << " [" << (r.fields[i].empty() ? -1.0f : r.fields[i][0]) << " \"" << r.headings[i] << "\"]";
  return os;
}

// One field, peeked first or not, into `into`; what the read answered.
inline int readOne(ZOL::GribFile& gf, bool peekFirst, Read& into) {
  ZOL::Grid g;
  if (peekFirst && !gf.peek(g)) return 0;
  const int r = gf.read(g);
  if (r) {
    into.fields.push_back(GribReadBack::values(g));
    into.headings.push_back(gf.getWmoHeader());
  }
  return r;
}

// What the reader hands out from its position until a read answers 0, each field peeked first or
// not.
inline Read readOn(ZOL::GribFile& gf, bool peekFirst) {
  Read out;
  while (readOne(gf, peekFirst, out)) {
  }
  return out;
}

// What a fresh reader hands out from a file of these octets.
inline Read readFresh(GribReadBack::Fixture& fx, const std::string& bytes) {
  ZOL::GribFile gf(fx.write(bytes, "fresh.grb").c_str());
  Read out;
  ZOLTest::captureStderr([&] { out = readOn(gf, false); });
  return out;
}

inline int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The lines said more than once.
inline std::string repeatedLines(const std::string& said) {
  std::istringstream in(said);
  std::set<std::string> seen;
  std::string line, twice;
  while (std::getline(in, line))
    if (!seen.insert(line).second) twice += line + "\n";
  return twice;
}

// What the reader said of the file's messages, candidates and bulletins (not of its look-up tables,
// which a test that runs alone may be the first to load).
inline std::string readerSaid(const std::string& said) {
  std::istringstream in(said);
  std::string line, out;
  while (std::getline(in, line))
    if (line.compare(0, 4, "GRIB") == 0 || line.compare(0, 10, "searchGRIB") == 0) out += line + "\n";
  return out;
}

inline void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
  ASSERT_TRUE(out.good());
}

inline struct timespec changeTime(const std::string& path) {
  struct stat st;
  EXPECT_EQ(0, ::stat(path.c_str(), &st));
  return st.st_ctim;
}

inline bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The octets written over those at `off` (the file grows when they run past its end). The system
// stamps a file's times from a clock that moves in ticks of some milliseconds: the write is made
// again after a pause until its time of change differs from the one the file had before, as it does
// for a writer that comes later than the reader's last look.
inline void writeAt(const std::string& path, size_t off, const std::string& bytes) {
  const struct timespec before = changeTime(path);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 200; i++) {
    ASSERT_EQ(ssize_t(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), off_t(off)));
    if (!sameTime(before, changeTime(path))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(fd);
  EXPECT_FALSE(sameTime(before, changeTime(path)));
}

}  // namespace GribChange
