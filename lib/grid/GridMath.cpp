#include "grid/GridMath.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include <unistd.h>

#include "base/Calc.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "geo/Point.h"
#include "grid/Grid.h"
#include "grid/Unit.h"
#include "grid/VarSpec.h"

namespace ZOL {

namespace {

constexpr float kMiss = Zol::MISS;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether two domains place every grid cell at the same earth position, bit for bit: the record
// and the plane extent derived from it (the grid transforms start from the extent's corner).
bool sameDomain(const Domain& a, const Domain& b) {
  if (a.proj != b.proj || a.nx != b.nx || a.ny != b.ny || a.ellipse != b.ellipse) return false;
  const float fa[] = {a.plat, a.plon, a.clat, a.clon, a.dx, a.dy, a.limits.xmin, a.limits.ymin, a.limits.xmax,
                      a.limits.ymax};
  const float fb[] = {b.plat, b.plon, b.clat, b.clon, b.dx, b.dy, b.limits.xmin, b.limits.ymin, b.limits.xmax,
                      b.limits.ymax};
  for (size_t i = 0; i < sizeof fa / sizeof fa[0]; i++)
    if (!sameBits(fa[i], fb[i])) return false;
  for (int i = 0; i < DomainVal::kParams; i++)
    if (!sameBits(a.param[i], b.param[i])) return false;
  return true;
}

// Rows of a grid shared out among a few threads. Every cell is computed by the same code whichever
// thread takes it, so the result never depends on how the rows were shared. Threads take bands of
// rows in turn from a counter, so a thread held up by other work on the machine holds up no fixed
// part of the grid; the calling thread takes bands too, and does all of them when no thread can be
// started.
constexpr int kMaxThreads = 8;
constexpr int kBandRows = 4;

// The threads worth starting for work of this many cells, at least minCells each.
int threadsFor(int64_t cells, int64_t minCells) {
  // Asked once: the answer is read from the system's files each time.
  static const unsigned hw = std::thread::hardware_concurrency();
  int64_t n = hw == 0 ? 1 : std::min<int64_t>(hw, kMaxThreads);
  return int(std::max<int64_t>(1, std::min<int64_t>(n, cells / minCells)));
}

// One grid's bands: body(first, last) for bands of rows [first, last) covering 0 to ny, taken in
// turn from the counter by every thread that works on it.
struct BandJob {
  int ny = 0;
  void (*call)(const void* body, int first, int last) = nullptr;
  const void* body = nullptr;
  std::atomic<int> next{0};

  void drain() {
    for (;;) {
      int first = next.fetch_add(kBandRows);
      if (first >= ny) return;
      call(body, first, std::min(ny, first + kBandRows));
    }
  }
};

// The threads that help with the bands, started when a grid first needs them and then kept, parked
// between grids: a run that re-grids several fields starts its threads once. A job is handed to as
// many parked threads as it asks for; the caller works on it too and returns only once no thread
// is still on it. A child process made by fork has none of its parent's threads and starts its own.
class BandPool {
public:
  static BandPool& get() {
    static BandPool* pool = nullptr;
    static pid_t owner = 0;
    static std::mutex guard;
    std::lock_guard<std::mutex> lock(guard);
    pid_t self = getpid();
    if (!pool || owner != self) {
      // The parent's pool, if any, is left as it is (its threads and its lock state are the
      // parent's), held by the new one.
      BandPool* fresh = new (std::nothrow) BandPool;
      if (fresh) fresh->parent = pool;
      pool = fresh;
      owner = self;
    }
    return pool ? *pool : none();
  }

  // job.drain() by the caller and at most `helpers` kept threads.
  void run(BandJob& job, int helpers) {
    std::lock_guard<std::mutex> one(running);  // one job at a time
    std::unique_lock<std::mutex> lock(m);
    while (started < helpers && started < kMaxThreads - 1 && !disabled) {
      try {
        std::thread(&BandPool::work, this, generation).detach();
        started++;
      } catch (...) {
        break;  // no more threads to be had: the bands go to those running
      }
    }
    current = &job;
    wanted = std::min(helpers, started);
    generation++;
    lock.unlock();
    wake.notify_all();
    job.drain();
    lock.lock();
    // Threads that have not taken the job by now are not needed: it is done once those on it are.
    wanted = 0;
    done.wait(lock, [this] { return busy == 0; });
    current = nullptr;
  }

private:
  BandPool() = default;
  static BandPool& none() {
    // Without memory for a pool every job is the caller's alone.
    static BandPool alone;
    alone.disabled = true;
    return alone;
  }
  // seen: the last job before the one the thread was started for.
  void work(uint64_t seen) {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      wake.wait(lock, [this, &seen] { return generation != seen; });
      seen = generation;
      if (wanted <= 0 || !current) continue;
      wanted--;
      busy++;
      BandJob* job = current;
      lock.unlock();
      job->drain();
      lock.lock();
      if (--busy == 0) done.notify_all();
    }
  }

  std::mutex running;
  std::mutex m;
  std::condition_variable wake, done;
  BandPool* parent = nullptr;
  BandJob* current = nullptr;
  uint64_t generation = 0;
  int wanted = 0;   // threads still to take the current job
  int busy = 0;     // threads working on it
  int started = 0;  // threads kept
  bool disabled = false;
};

// body(first, last) for bands of rows [first, last) covering 0 to ny; body must not throw.
template <typename Body>
void forRowBands(int ny, int threads, const Body& body) {
  if (threads <= 1 || ny <= kBandRows) {
    body(0, ny);
    return;
  }
  BandJob job;
  job.ny = ny;
  job.body = &body;
  job.call = [](const void* b, int first, int last) { (*static_cast<const Body*>(b))(first, last); };
  BandPool::get().run(job, threads - 1);
}

// Cells of work below which another thread costs more than it saves: a position costs some
// hundred nanoseconds, an interpolated value a few.
constexpr int64_t kPositionCellsPerThread = 4096;
constexpr int64_t kValueCellsPerThread = 32768;

// Where every cell of the last target domain remapped from the last source domain falls in the
// source grid, as the cell of the source's array around it and the fractions across that cell.
// Every field remapped between the same two domains (frostzone remaps six onto one) then costs the
// bilinear blends alone. The positions are exactly those the per-cell transforms give, located by
// the same rule as Grid::getValue, so each cell's value is the same with or without them.
class RemapPositions {
public:
  RemapPositions() : pos(nullptr), cells(0), w(0), h(0) {}
  ~RemapPositions() { delete[] pos; }
  RemapPositions(const RemapPositions&) = delete;
  RemapPositions& operator=(const RemapPositions&) = delete;

  // The located positions of out's cells in in's array; null when they cannot be kept (no
  // memory), and the caller then transforms cell by cell. in holds values.
  const Grid::Cell* get(const Grid& out, const Grid& in) {
    const Domain& target = out.getDomainRef();
    const Domain& source = in.getDomainRef();
    int64_t n = int64_t(out.getDataNx()) * out.getDataNy();
    if (pos && n == cells && in.getDataNx() == w && in.getDataNy() == h && sameDomain(target, dst) &&
        sameDomain(source, src))
      return pos;
    release();
    pos = new (std::nothrow) Grid::Cell[n];
    if (!pos) return nullptr;
    cells = n;
    w = in.getDataNx();
    h = in.getDataNy();
    int nx = out.getDataNx();
    int ny = out.getDataNy();
    Grid::Cell* cell = pos;
    // Each band transforms through its own copies of the two domains: a transform may fill a
    // domain's cached constants, and a copy transforms exactly as the domain it was made from.
    forRowBands(ny, threadsFor(n, kPositionCellsPerThread), [cell, nx, &target, &source, &in](int first, int last) {
      Domain to(target);
      Domain from(source);
      GridPoint row[kRowPoints];
      for (int y = first; y < last; y++) {
        for (int x0 = 0; x0 < nx; x0 += kRowPoints) {
          int m = std::min(kRowPoints, nx - x0);
          for (int k = 0; k < m; k++) row[k] = position(to, from, x0 + k, y);
          in.locate(row, m, cell + int64_t(y) * nx + x0);
        }
      }
    });
    dst = target;
    src = source;
    return pos;
  }
  int width() const { return w; }
  int height() const { return h; }

  // The position in the grid of from of the earth point at column x, row y of the grid of to.
  static GridPoint position(const Domain& to, const Domain& from, int x, int y) {
    EarthPoint e;
    to.tran(GridPoint(float(x), float(y)), e);
    GridPoint g;
    from.tran(e, g);
    return g;
  }

private:
  static constexpr int kRowPoints = 256;
  void release() {
    delete[] pos;
    pos = nullptr;
    cells = 0;
    w = h = 0;
  }
  Domain dst;
  Domain src;
  Grid::Cell* pos;
  int64_t cells;
  int w, h;  // the shape of the source array the positions were located on
};

RemapPositions remapPositions;

// Speed and direction of the components at a cell; false when either is missing.
bool windAt(const Grid& u, const Grid& v, int x, int y, float& dir, float& spd) {
  float uu = u.getValue(x, y);
  float vv = v.getValue(x, y);
  if (uu == kMiss || vv == kMiss) return false;
  dir = Calc::windDir(uu, vv);
  spd = Calc::windSpd(uu, vv);
  return true;
}

void setWind(Grid& u, Grid& v, int x, int y, float dir, float spd) {
  u.setValue(x, y, Calc::windU(dir, spd));
  v.setValue(x, y, Calc::windV(dir, spd));
}

}  // namespace

int GridMath::units(Grid& g, const char* to) {
  if (!StrLib::valid(to)) return 0;
  // The grid's units text is rewritten below: convert from a copy.
  String from;
  from.set(g.getUnits());
  if (Unit::equal(from.get(), to)) return 0;
  Unit unit;
  UnitData conv;
  int found = unit.conversion(from.get(), to, conv);
  if (found == 0) return 0;
  // One look-up for the whole grid: a look-up per cell costs more than the conversion itself.
  if (found > 0) {
    float* data = g.getData();
    int64_t n = g.getDataSize();
    for (int64_t i = 0; i < n; i++)
      if (data[i] != Zol::MISS) data[i] = conv.apply(data[i]);
  }
  g.setUnits(to);
  return 1;
}

int GridMath::remap(Grid& out, Domain& d, Grid& in) {
  // out is rebuilt before in is read: a grid remapped onto itself is read from a copy.
  if (&out == &in) {
    Grid source(in);
    return remap(out, d, source);
  }
  Grid::copyInfo(out, in);
  bool toDomain = d.getProj() != Zol::MISS;
  if (toDomain) out.setDomain(d);
  // Without values, or without a map position to take them from (an unset domain would read the
  // target's latitudes and longitudes as the source's columns and rows): described, and missing
  // everywhere.
  if (!in.isData() || (toDomain && in.getDomainRef().getProj() == Zol::MISS)) {
    out.allocData();
    return 0;
  }
  // Every cell is written below; on a large grid by the threads, each touching its own rows first.
  if (!out.allocDataToWrite()) return 0;
  float* data = out.getData();
  int nx = out.getDataNx();
  int ny = out.getDataNy();
  if (!toDomain) {
    for (int y = 0; y < ny; y++)
      for (int x = 0; x < nx; x++) data[int64_t(y) * nx + x] = in.getValue(x, y);
    return 1;
  }
  const Grid::Cell* pos = remapPositions.get(out, in);
  if (!pos) {
    // No room for the positions: each cell is transformed in turn on the grids' own domains.
    for (int y = 0; y < ny; y++) {
      for (int x = 0; x < nx; x++)
        data[int64_t(y) * nx + x] = in.getValue(RemapPositions::position(out.getDomainRef(), in.getDomainRef(), x, y));
    }
    return 1;
  }
  const Grid& source = in;
  const int w = remapPositions.width(), h = remapPositions.height();
  const int threads = threadsFor(int64_t(nx) * ny, kValueCellsPerThread);
  forRowBands(ny, threads, [data, pos, nx, w, h, &source](int first, int last) {
    int64_t k = int64_t(first) * nx, n = int64_t(last - first) * nx;
    if (!source.getValues(pos + k, n, w, h, data + k)) std::fill(data + k, data + k + n, kMiss);
  });
  return 1;
}

int GridMath::adjustDir(Grid& u, Grid& v, Domain& d, int mode) {
  if (!isDomainEqual(u, v)) return 0;
  if (mode == 0 && isDomainEqual(u, d)) return 0;
  const Domain& own = u.getDomainRef();
  int nx = u.getNx();
  int ny = u.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float dir, spd;
      if (!windAt(u, v, x, y, dir, spd)) continue;
      GridPoint cell{float(x), float(y)};
      // Grid-relative components are first turned to north, then to the target grid.
      if (mode != 1) {
        Point p;
        own.tran(cell, p);
        dir = own.unadjustDir(dir, p);
      }
      EarthPoint e;
      u.tran(cell, e);
      Point q;
      d.tran(e, q);
      dir = d.adjustDir(dir, q);
      setWind(u, v, x, y, dir, spd);
    }
  }
  return 1;
}

int GridMath::adjustUV(Grid& u, Grid& v) {
  if (!u.isData() || !v.isData() || !isDomainEqual(u, v)) return 0;
  const Domain& own = u.getDomainRef();
  int nx = u.getNx();
  int ny = u.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float dir, spd;
      if (!windAt(u, v, x, y, dir, spd)) continue;
      Point p;
      own.tran(GridPoint(float(x), float(y)), p);
      setWind(u, v, x, y, own.adjustDir(dir, p), spd);
    }
  }
  return 1;
}

bool GridMath::isProjEqual(Grid& g, Domain& d) { return DomainVal::compareProj(g.getDomainVal(), d.get()); }

bool GridMath::isProjEqual(Grid& g, Grid& h) {
  return DomainVal::compareProj(g.getDomainVal(), h.getDomainVal());
}

bool GridMath::isDomainEqual(Grid& g, Domain& d) { return DomainVal::compare(g.getDomainVal(), d.get()); }

bool GridMath::isDomainEqual(Grid& g, Grid& h) {
  return DomainVal::compare(g.getDomainVal(), h.getDomainVal());
}

int GridMath::resetMiss(Grid& g, float v) {
  float* data = g.getData();
  int64_t n = g.getDataSize();
  for (int64_t i = 0; i < n; i++)
    if (data[i] == kMiss) data[i] = v;
  return 1;
}

int GridMath::scale(Grid& g, float f) {
  if (!g.isData()) return 0;
  float* data = g.getData();
  int64_t n = g.getDataSize();
  for (int64_t i = 0; i < n; i++)
    if (data[i] != kMiss) data[i] *= f;
  return 1;
}

int GridMath::offset(Grid& g, float f) {
  if (!g.isData()) return 0;
  float* data = g.getData();
  int64_t n = g.getDataSize();
  for (int64_t i = 0; i < n; i++)
    if (data[i] != kMiss) data[i] += f;
  return 1;
}

int GridMath::cutoff(Grid& out, const char* mode, float limit, float value, Grid& in) {
  if (&out == &in) {
    Grid source(in);
    return cutoff(out, mode, limit, value, source);
  }
  Grid::copyInfo(out, in);
  out.allocData();
  bool lower = StrLib::equal(mode, "lower");
  bool higher = StrLib::equal(mode, "higher");
  if (!lower && !higher) return 0;
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float v = in.getValue(x, y);
      if (v != kMiss && ((lower && v < limit) || (higher && v > limit))) v = value;
      out.setValue(x, y, v);
    }
  }
  return 1;
}

int GridMath::interp(Grid& out, Grid& a, float f, Grid& b) {
  if (!a.isData() || !b.isData() || !isDomainEqual(a, b)) return 0;
  if (&out == &a || &out == &b) {
    Grid first(a);
    Grid second(b);
    return interp(out, first, f, second);
  }
  Grid::copyInfo(out, a.isValue() ? b : a);
  if (!out.allocData()) return 0;
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float va = a.getValue(x, y);
      float vb = b.getValue(x, y);
      if (va != kMiss && vb != kMiss) out.setValue(x, y, (vb - va) * f + va);
    }
  }
  return 1;
}

int GridMath::locatePoint(Grid& out, Grid& in, const char* what) {
  Grid::copyInfo(out, in);
  out.allocData();
  enum { None, Lat, Lon, ProjX, ProjY } kind = None;
  if (StrLib::equal(what, "lat")) {
    kind = Lat;
    out.setInfo("Latitude (deg)");
    out.setUnits("deg");
  } else if (StrLib::equal(what, "lon")) {
    kind = Lon;
    out.setInfo("Longitude (deg)");
    out.setUnits("deg");
  } else if (StrLib::equal(what, "projx")) {
    kind = ProjX;
    out.setInfo("Projection X");
  } else if (StrLib::equal(what, "projy")) {
    kind = ProjY;
    out.setInfo("Projection Y");
  }
  if (kind == None) return 1;
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      GridPoint cell{float(x), float(y)};
      float v = kMiss;
      if (kind == Lat || kind == Lon) {
        EarthPoint e;
        in.tran(cell, e);
        if (kind == Lat) {
          v = e.lat;
        } else {
          v = e.lon;
          if (v != kMiss && v < -180) v += 360;
          if (v != kMiss && v > 180) v -= 360;
        }
      } else {
        Point p;
        in.tran(cell, p);
        v = kind == ProjX ? p.x : p.y;
      }
      out.setValue(x, y, v);
    }
  }
  return 1;
}

bool GridMath::checkVar(Grid& g, const char* abbr) { return StrLib::equal(g.getVarSpecRef().var.abbr, abbr); }

int GridMath::setInfo(Grid& g, const char* name, const char* units) {
  VarSpec spec = g.getVarSpec();
  spec.setVar(name, units);
  g.setVar(spec);
  String label;
  spec.toInfoLabel(label);
  g.setInfo(label.get());
  return 1;
}

}  // namespace ZOL
