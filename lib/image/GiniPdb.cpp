// The GINI product definition block: image size, date, description, temperature table and the
// Mercator, Lambert conformal and polar stereographic grids.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Block.h"
#include "base/DateTool.h"
#include "base/Limits.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "image/GiniFile.h"
#include "image/SatTool.h"

namespace ZOL {

namespace {

// Octets of the block, numbered from 1 as the format numbers them.
constexpr int kEntity = 2;
constexpr int kSector = 3;
constexpr int kChannel = 4;
constexpr int kYear = 9;  // then month, day, hour, minute, second
constexpr int kProjection = 16;
constexpr int kNx = 17;
constexpr int kNy = 19;
constexpr int kLa1 = 21;
constexpr int kLo1 = 24;
// Octets 28 to 33 mean different things by projection: the last corner's latitude and longitude
// for Mercator, the orientation longitude and Dx for the other two. setDomain must know the
// projection before it reads them.
constexpr int kLa2OrLov = 28;
constexpr int kLo2OrDx = 31;
constexpr int kDy = 34;
constexpr int kCentreFlag = 37;
constexpr int kLatin = 39;

constexpr int kMercator = 1;
constexpr int kLambert = 3;
constexpr int kPolar = 5;
constexpr int kInfraredChannel = 4;  // 11 um: gets the GOES-7 temperature table
// A raw Dx of 40635 is 4063.5 m, so 40635 / 1000000 gives 0.040635 plane units.
constexpr float kCellUnit = 1000000.0f;  // Dx and Dy: metres / 10, per plane unit of 100 km

// The block's offset of octet n.
constexpr int64_t at(int n) { return n - 1; }
int octet(const Block& pdb, int n) { return int(pdb.u(at(n), 1)); }

// Latitudes and longitudes: 24-bit sign and magnitude, 1/10000 degree.
float degreesAt(const Block& pdb, int n) { return float(pdb.sm(at(n), 3)) / 10000.0f; }

// Turns 200 into -160 and leaves 180 and negative values alone. At most one turn is taken off.
float wrapEast(float lon) { return lon > 180.0f ? lon - 360.0f : lon; }

// Names end in a space because the channel name is appended straight after them. An unknown code
// gives an empty string, so the description is then the channel alone.
const char* entityName(int code) {
  switch (code) {
    case 7: return "DMSP ";
    case 8: return "GMS ";
    case 9: return "METEOSAT ";
    case 10: return "GOES 7 ";
    case 11: return "GOES 8 ";
    case 12: return "GOES 9 ";
    case 13: return "GOES 10 ";
    case 14: return "GOES 11 ";
    case 15: return "GOES 12 ";
    case 16: return "GOES 13 ";
    case 17: return "GOES 14 ";
    case 18: return "GOES 15 ";
    case 19: return "GOES 16 ";
    default: return "";
  }
}

// The composite sectors name the picture instead of the satellite.
const char* sectorName(int code) {
  switch (code) {
    case 0: return "GOES NH ";
    case 9: return "GOES NC ";
    case 10: return "Composite NH ";
    default: return nullptr;
  }
}

// A null answer tells decodePdb to print the channel's number instead.
const char* channelName(int code) {
  switch (code) {
    case 1: return "Visible";
    case 2: return "Infrared 3.9um";
    case 3: return "Water Vapor";
    case 4: return "Infrared 11um";
    case 5: return "Infrared 12um";
    case 6: return "Infrared 13um";
    case 7: return "Infrared 1.3um";
    case 13: return "Imager lifted index";
    case 14: return "Imager precipitable water";
    case 15: return "Imager surface skin temperature";
    case 16: return "Sounder lifted index";
    case 17: return "Sounder precipitable water";
    case 18: return "Sounder surface skin temperature";
    case 27: return "Gridded cloud top height";
    case 28: return "Gridded cloud amount";
    case 40: return "Low cloud base";
    case 43: return "Sounder 14.06um";
    case 48: return "Sounder 11.03um";
    case 50: return "Sounder 7.43um";
    case 51: return "Sounder 7.02um";
    case 52: return "Sounder 6.51um";
    case 55: return "Sounder 4.45um";
    case 57: return "Sounder 3.98um";
    case 59: return "Sounder visible";
    default: return nullptr;
  }
}

// The shift that the environment variable SAT_FUDGE ("lat,lon") adds to image centres; a number
// that is missing from it shifts nothing.
void fudgeCentre(float& lat, float& lon) {
  const char* text = getenv("SAT_FUDGE");
  if (!text) return;
  float dlat = 0.0f, dlon = 0.0f;
  // The latitude must come first: "1.5" shifts the latitude alone, while ",2" matches nothing and
  // shifts neither.
  if (sscanf(text, "%f,%f", &dlat, &dlon) < 1) return;
  lat += dlat;
  lon += dlon;
}

}  // namespace

// Fills the image in block order, so a refusal further down leaves the date and description
// already set. The caller's view must reach octet 41, the last one of the standard latitude.
int GiniFile::decodePdb(const Block& pdb, Image& image) {
  image.setSource(1);
  image.setType(2);
  image.setDepth(8);
  image.setBitsPixel(8);

  date.init();
  date.set(octet(pdb, kYear), octet(pdb, kYear + 1), octet(pdb, kYear + 2), octet(pdb, kYear + 3),
           octet(pdb, kYear + 4), float(octet(pdb, kYear + 5)));
  image.setDate(date);
  String label;
  DateTool::createLabel(date, label);
  image.setDatim(label);

  char info[80];
  const char* sector = sectorName(octet(pdb, kSector));
  // The sector name wins over the satellite name. The longest pair, "Composite NH " with "Sounder
  // surface skin temperature", takes 45 characters of the 80.
  StrLib::copy(info, sizeof info, sector ? sector : entityName(octet(pdb, kEntity)));
  int channel = octet(pdb, kChannel);
  const char* name = channelName(channel);
  // Declared outside the branch because name may point into it until the append below.
  char number[12];
  if (!name) {
    snprintf(number, sizeof number, "%d", channel);
    name = number;
  }
  StrLib::append(info, sizeof info, name);
  image.setInfo(info);
  if (channel == kInfraredChannel) {
    image.allocValues();
    for (int i = 0; i < Image::kNumValues; i++) image.setValue(i, SatTool::toIRG7Temp(i));
  }

  int nx = int(pdb.u(at(kNx), 2));
  int ny = int(pdb.u(at(kNy), 2));
  // Two octets can name sides up to 65535, so both sides and their product are checked before the
  // image takes them; readData allocates from these values. Refusing also closes the file, so a
  // later readData answers 0.
  if (nx <= 0 || ny <= 0 || nx > kMaxSide || ny > kMaxSide || !Limits::isSizeAllowed(nx, ny))
    return refuse("Invalid image parameters");
  image.setWidth(nx);
  // At 8 bits a pixel a line takes as many bytes as it has pixels.
  image.setBytesLine(nx);
  image.setHeight(ny);
  Zol::outDebug("Image size: %dx%d\n", nx, ny);
  return setDomain(pdb, nx, ny, image);
}

int GiniFile::setDomain(const Block& pdb, int nx, int ny, Image& image) {
  int projection = octet(pdb, kProjection);
  // An unknown projection is no failure: the pixels can still be read, and the image's domain is
  // left as it was.
  if (projection != kMercator && projection != kLambert && projection != kPolar) return 1;

  DomainVal dv;
  dv.nx = nx;
  dv.ny = ny;
  EarthPoint first(degreesAt(pdb, kLa1), wrapEast(degreesAt(pdb, kLo1)));
  EarthPoint centre;
  Domain dom;
  if (projection == kMercator) {
    Zol::outDebug("Mercator Grid\n");
    // Both corners are given; the cells follow from their distance in the plane.
    if (nx < 2 || ny < 2) return refuse("Invalid image parameters");
    EarthPoint last(degreesAt(pdb, kLa2OrLov), wrapEast(degreesAt(pdb, kLo2OrDx)));
    float lo1 = first.lon, lo2 = last.lon;
    float plon;
    // With lo1 = 130 and lo2 = -150 the plain mean would be -10, on the wrong side of the earth.
    // Here (130 - 360 - 150) / 2 = -190, which becomes 170, midway between 130 and 210 east.
    if (lo1 > lo2) {  // the grid crosses the date line
      plon = (lo1 - 360.0f + lo2) / 2.0f;
      if (plon < -180.0f) plon += 360.0f;
    } else {
      plon = (lo1 + lo2) / 2.0f;
    }
    dv.proj = DomainVal::MERC;
    dv.plat = 0.0f;
    dv.plon = plon;
    // The projection has to be in place before tran can put the corners in the plane; the cell
    // size is only known from the result.
    dom.set(dv);
    Point p1, p2;
    dom.tran(first, p1);
    dom.tran(last, p2);
    // nx columns have nx - 1 steps between them: corners 10 units apart with 101 columns give
    // cells of 0.1. The check for fewer than two cells above keeps the divisors from being zero.
    dv.dx = (p2.x - p1.x) / float(nx - 1);
    dv.dy = (p2.y - p1.y) / float(ny - 1);
    Zol::outDebug("Grid size: %3.2fx%3.2f\n", dv.dx, dv.dy);
    if (dv.dx == 0.0f || dv.dy == 0.0f || !std::isfinite(dv.dx) || !std::isfinite(dv.dy))
      return refuse("Invalid image parameters");
    // The middle is taken in the plane, not from the latitudes, since Mercator stretches towards
    // the poles: on a sphere, corners at 0 and 60 degrees have their middle row near 35.3, not 30.
    dom.tran(Point((p1.x + p2.x) / 2.0f, (p1.y + p2.y) / 2.0f), centre);
    Zol::outDebug("Grid locate: %3.2f N, %3.2f E\n", centre.lat, centre.lon);
  } else {
    bool lambert = projection == kLambert;
    Zol::outDebug(lambert ? "Lambert Conformal Grid\n" : "Polar Stereographic Grid\n");
    float lov = wrapEast(degreesAt(pdb, kLa2OrLov));
    dv.proj = lambert ? DomainVal::LAMB : DomainVal::PSTEREO;
    // The lowest bit of the flag octet selects the south pole.
    dv.plat = (octet(pdb, kCentreFlag) & 1) ? -90.0f : 90.0f;
    dv.plon = lov;
    if (lambert) {
      // A tangent cone at the standard latitude; at the equator it has no cone constant.
      float latin = degreesAt(pdb, kLatin);
      if (latin == 0.0f) return refuse("Invalid image parameters");
      dv.param[0] = latin;
      dv.param[1] = latin;
      dv.param[2] = 1.0f;
      Zol::outDebug("Grid parallels: %3.2f N, %3.2f N\n", latin, latin);
    }
    dom.set(dv);
    float lat1 = first.lat, lon1 = first.lon;
    // This position serves the debug message only.
    if (!lambert) {
      Point p;
      dom.tran(first, p);
      Zol::outDebug("Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", lat1, lon1, lov, p.x, p.y);
    }
    // The first point is the lower-left cell; the grid runs east and north from it.
    float cellx = float(pdb.u(at(kLo2OrDx), 3)) / kCellUnit;
    float celly = float(pdb.u(at(kDy), 3)) / kCellUnit;
    Zol::outDebug("Grid size: %3.2fx%3.2f\n", cellx, celly);
    // Zero cells are ruled out first, so setFromFirst is called only with positive sizes.
    if (cellx == 0.0f || celly == 0.0f || !dom.setFromFirst(first, cellx, celly, nx, ny))
      return refuse("Invalid image parameters");
    // This branch never fills dv.dx or dv.dy itself: the cells and the centre come back from dom
    // once setFromFirst has placed the grid.
    dv = dom.get();
    centre = EarthPoint(dv.clat, dv.clon);
    if (lambert) {
      Zol::outDebug("Grid locate: %3.2f N, %3.2f E\n", centre.lat, centre.lon);
    } else {
      Point mid;
      dom.tranCenter(mid);
      Zol::outDebug("Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", centre.lat, centre.lon, lov, mid.x, mid.y);
    }
  }
  // Both branches meet here with the cell size settled, so the shift moves the centre without
  // changing the cells.
  fudgeCentre(centre.lat, centre.lon);
  dv.clat = centre.lat;
  dv.clon = centre.lon;
  // The image gets its domain only now, so a grid refused above leaves the old domain in place,
  // although the new width and height are already set.
  image.setDomain(dv);
  return 1;
}

}  // namespace ZOL
