// Reader of GRIB edition 1 and 2 files, raw or framed by bulletin headings, optionally through a
// companion header file that gives each field's offset. peek describes the next field, read fills
// it with its values; an edition 2 message with several fields is handed out field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/BitWriter.h"
#include "base/Block.h"
#include "base/Date.h"
#include "base/File.h"
#include "base/OutputFile.h"
#include "geo/DomainVal.h"
#include "grid/GribPDB.h"
#include "grid/GribParamCache.h"
#include "grid/GribUnpack.h"
#include "grid/ModelName.h"
#include "grid/VarName.h"

namespace ZOL {

class Filename;
class GribLookahead;
class Grid;
class Grids;
class GridSpec;

// A message is taken once its "7777" end mark was found where its length says (a message that does
// not end right is passed over), and its sections are decoded from memory: a length read from the
// file is checked against the message before anything is read through it. Describing a field reads
// the message's first octets, as far as its sections need; the data section is read only when the
// field's values are, so scanning a file for the fields wanted reads little more than their heads.
class GribFile {
public:
  static constexpr int NUM_VALID = 20;  // slots of the bad-value ring

  GribFile();
  explicit GribFile(Filename& f);
  explicit GribFile(const char* name);
  ~GribFile();
  GribFile(const GribFile&) = delete;
  GribFile& operator=(const GribFile&) = delete;

  int init();
  bool isOpen() const { return opened; }
  int useHdrFile(bool b) { use_hfile = b; return 1; }
  int setMaxBad(int n) { bad_max = n; return 1; }
  int setParam(const char* text);
  int setMissValue(float v) { miss = v; return 1; }
  // The packing width of the messages written (0: 8 bits).
  int setValueBits(int n) { bpval = value_bits = n; return 1; }

  int open(Filename& f);
  int open(const char* name);
  int open(const char* name, int mode);
  int close();
  // Back to the start of the file opened, read as it is now (grown, shrunk or written over): nothing
  // read of it before is used again. A file moved over its name (a finished download or model run
  // renamed into place) is another file: the reader reads the one it opened, read on or rewound,
  // until it is opened again by name.
  int rewind();

  int peek(Grid& g);
  int read(Grid& g);
  int getHeader(Grid& g);
  int read(Grids& gs);
  int read(GridSpec& s, Grid& g);
  int read(const char* text, Grid& g);

  // Writing (GribWrite.cpp): one grid on a Lambert conformal domain as one edition 1 message
  // appended to a file opened with a mode other than 0. 1 when the message was written whole; 0 for
  // a grid that cannot be coded (with a warning, nothing written) or a failed write, after which the
  // file is dropped and the final name keeps what it held.
  int write(Grid& g);
  int writeBits(int v);  // the low bpval bits of v into the packed data; 0 when they cannot be held
  static int convScale(float step);  // the binary scale exponent of a packing step
  static int convIBMFloat(float v, unsigned char* out);  // four octets of an IBM single float

  static int checkType(const char* name);
  static int setDomain(int n, DomainVal& d);
  static float convIBMFloat(const unsigned char* p);
  static float convIEEEFloat(const unsigned char* p);
  static float convScale(const unsigned char* p);
  // The name of a grid or a packing by its code, for warnings (GribNames.cpp): edition 1 grid types
  // as "rotated latitude/longitude grid (type 10)", edition 2 grid templates as "Gaussian grid
  // (template 3.40)", edition 2 data templates as "PNG packing (template 5.41)", and edition 1
  // packings by the flags of the data section's octet 4 ("second-order packing"). Into out, n
  // octets; 1.
  static int gridName(int edition, int code, char* out, int n);
  static int packingName(int edition, int code, char* out, int n);

  GribParam getVer1Param(int ver, int src, int table, int param);
  GribParam getVer2Param(int src, int disc, int cat, int param);

  int setPDB(GribPDB& p, Grid& g);
  int makeInfo(GribPDB& p, Grid& g);
  int makeDatim(Grid& g);

  // The product of the message held in memory at p (n octets from its "GRIB"), for
  // GribPDB::decode; 1 when its product section was decoded.
  int decodeProduct(const unsigned char* p, int64_t n, GribPDB& out);

  // The current message and bulletin, for listings.
  int getVersion() const { return version; }
  const char* getWmoHeader() const { return wmo_hdr; }
  int64_t getMessageOffset() const { return gloc; }
  // The offset of a message that the file was found not to hold whole since it was opened or
  // rewound (its length runs past the file's end), -1 when none was: a caller can say that the file
  // is cut off. A file that is still written forgets it once it has changed: the message is then
  // looked for again, whole or not.
  int64_t getCutOffset() const { return cut_loc; }

private:
  // Offsets of what was said (candidates, bulletins), in order, so that what a later search meets
  // again is not said again: at most kMostSaid are kept, past which one may be said again.
  static constexpr size_t kMostSaid = size_t(1) << 16;
  struct SaidOffsets {
    std::vector<int64_t> at;
    // Searches mostly meet offsets past all those said before: that costs one comparison.
    bool has(int64_t off) const;
    // Room for one more after `pending` noted elsewhere.
    bool room(size_t pending = 0) const { return at.size() + pending < kMostSaid; }
    void add(int64_t off);
    // Offsets said before some kept already, put in their place (`more` is used up).
    void merge(std::vector<int64_t>& more);
    void clear() { at.clear(); }
  };
  // The field's variable from its parameter's table row, with no kind of its own yet (both
  // editions' product sections start from it).
  static void setVariable(Variable& var, const GribParam& gp);
  // Reads messages (whole, or their heads) until one field is described into g; 0 at the end of
  // the file. Fields that cannot be described are passed over, with a warning when `warn` says.
  int describeNext(Grid& g, bool whole, bool warn);

  // The data file, or a companion file, opened for reading (see GribFile.cpp); 1 when open.
  int openData(const char* name);
  static int openToRead(File& f, const char* name);
  // Framing and the search for messages (GribSearch.cpp).
  // whole: the message is read whole at once (its values are wanted), not only its first octets.
  int readHeader(bool whole = false);
  // The file's octets for the search of messages, read in chunks and kept from one search to the
  // next while the file does not change; made at the first search (null, said, without memory).
  GribLookahead* ahead = nullptr;
  GribLookahead* lookahead();
  // Looks at the file as each search begins: true when it has changed since the last look (grown,
  // shrunk, written over), and then nothing learnt from it before is kept.
  bool fileChanged();
  // The lengths of the edition 0 messages at at[0 .. n-1] (n at most kLengthBatch) into out, each
  // the sum of its sections' lengths: -1 when a section's length is not one, -2 when the file ends
  // before its sections are all seen. The messages' sections are followed side by side, one section
  // of each in turn, so that octets all over a block of candidates are asked for together.
  static constexpr int kLengthBatch = 128;
  static constexpr int kPendingCandidates = 4 * kLengthBatch;  // candidates looked for with a batch
  static void edition0Lengths(GribLookahead& ahead, const int64_t* at, int n, int64_t* out);
  // The length of the message whose indicator is the n octets at ind (16 asked for), the one rule
  // of the search and of header lines: editions 1 and 2 from their indicator, edition 0 `sections`,
  // what edition0Lengths gives of it. kNoLength when it names no message (shorter than the
  // edition's least message, longer than a message may be), kEndsInside when the file ends before
  // it is known, kStrayGrib when the edition is none (text that spells "GRIB").
  static constexpr int64_t kNoLength = -1;
  static constexpr int64_t kEndsInside = -2;
  static constexpr int64_t kStrayGrib = -3;
  static int64_t namedLength(const unsigned char* ind, int n, int64_t sections);
  int searchGRIB(bool whole);
  // What a bulletin holds: -1 a message; else the offset of the next bulletin, kNoneFollows when
  // none does and the bulletin is known to hold no message (no "GRIB" can begin in the search's
  // window any more), kRunsOn when it runs to the file's end and may still get its message.
  static constexpr int64_t kNoneFollows = -2;
  static constexpr int64_t kRunsOn = -3;
  int64_t bulletinWithoutMessage();
  // Says that the bulletin at `at`, of the heading given (null: its heading is not whole yet), holds
  // no message (`known`) or runs to the file's end and waits for it; each once for the bulletin.
  void sayBulletin(int64_t at, const char* heading, bool known);
  int64_t bulletin_said = -1;   // the bulletin said last, -1 none
  bool bulletin_known = false;  // it was said to hold no message (not only to wait)
  // The bulletins said to hold no message, so that a search after a change that goes over them
  // again does not say them again.
  SaidOffsets bulletins_said;
  int readHeadingLine(char* line, int n);
  // The framing code of a file that begins with the n octets at head (see checkType).
  static int framing(const unsigned char* head, int n);
  int nextHeaderLine();
  int headerField(Grid& g);
  int peekHeaderLine(Grid& g, const char* line);
  int seekMessage(int64_t off);
  int takeMessage(int64_t length, bool whole);
  void dropMessage();
  int hold(int64_t n);
  int sectionAt(int64_t off, int minimum, Block& out);
  int describe(Grid& g);
  // The values of the field described: 1 read, kNotRead the message does not give them (a grid or
  // packing this reader does not read, or a damaged bit map or data section: said in a warning),
  // 0 they cannot be had for another reason (no memory, a failed read of the file).
  static constexpr int kNotRead = -1;
  int readValues(Grid& g);
  // The warning "GRIB message at <offset>: <what>", what formatted as printf does; kNotRead.
  int notRead(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int endMessage();
  // Edition 1 (GribEd1.cpp).
  int readPDB(GribPDB& p);
  int readGDB(DomainVal& d);
  static bool isPlaced1(int type);    // a grid type whose points readGDB places on a map
  static bool isHarmonic1(int type);  // spherical harmonic coefficients, which are not read
  int readBDB(Grid& g);
  int64_t badValueStart(const unsigned char* p, size_t n, const GribUnpack::Row* rows, int nx, int ny);
  // Grid geometry (GribGrids.cpp): the centre from the first point, or from two corners.
  int firstPointDomain(DomainVal& d, float la1, float lo1);
  // step: the longitude, in degrees, between columns Di apart along the latitude of true scale
  // (mercatorStep), 0 when the message gives none; slack the same of half the unit Di is stored in
  // (its rounding); rowStep the same of Dj.
  int cornersDomain(DomainVal& d, float la1, float lo1, float la2, float lo2, double step, double slack,
                    double rowStep);
  // Degrees of longitude that di metres span along latitude latTrue on the earth of equatorial
  // radius a and polar radius b (metres; equal for a sphere); 0 when they give no such step.
  static double mercatorStep(double di, double latTrue, double a, double b);
  // Whether nx points from lo1 eastward to lo2, one step apart, go once round the earth: the span
  // and one more step make a turn.
  static bool goesRound(double lo1, double lo2, int nx);
  // Says, once for the file opened, that a Lambert conformal or polar stereographic grid (the
  // edition's grid code) on the ellipsoid `earth` (as "the WGS 84 ellipsoid (shape of the earth 5)")
  // is placed on the system's sphere.
  void sayPlacedOnSphere(int edition, int code, const char* earth);
  // Edition 2 (GribEd2.cpp).
  int walkSections();
  static bool isUnpacked(int drsTemplate);  // a data template readDS unpacks
  static bool isPlaced2(int gdsTemplate);   // a grid template readGDS places on a map
  int readIDS(GribPDB& p, const Block& s);
  int readGDS(DomainVal& d, const Block& s);
  int readPDS(GribPDB& p, const Block& s);
  int readDRS(const Block& s);
  int readBMS(const Block& s);
  int readDS(Grid& g);
  // Writing (GribWrite.cpp).
  int openOutput(const char* name, int mode);
  int closeOutput();
  // Values shared by both editions (GribFile.cpp).
  int placeValues(Grid& g, int64_t values, const GribUnpack::Row* rows);
  void releaseField();  // the grid's rows and the bit maps
  void releaseGrid();   // the grid's thinned rows alone

  File file;
  int access;
  bool opened;
  File hfile;
  Date date;
  GribPDB pdb;
  DomainVal dv;
  GribParamCache gparam;  // the parameter rows this reader has used
  VarName vname;
  ModelName mname;
  int nparam;
  bool use_hfile;
  int version;
  int type;        // framing: 0 none, 1 "** " headings, 2 SOH CR CR LF bulletins, 4 starts with "GRIB"
  int discipline;
  int sect_flag;
  int64_t ploc;    // where the search for the current message began
  int64_t gloc;    // offset of the current message's "GRIB"
  int64_t dloc;    // offset of the current field's data section, or the offset a header line gives
  int64_t cut_loc; // offset of a message the file does not hold whole, -1 while none was met
  // The span a search passed over before it found a message at its end: every "GRIB" in it is a
  // candidate that is not a message (said then), so a later search that meets one of them (header
  // lines pointing into one block) goes on at the message. Both -1 while none.
  int64_t passed_from;
  int64_t passed_to;
  // Where the last search that found nothing began (where the last message handed out ended),
  // while the file has not changed since: a search from there would find nothing again and say it
  // again, and is not made. -1 none.
  int64_t idle_at;
  // The candidates said not to be messages, so that searches that meet them again (the file
  // changed, the read of a message peeked) do not say them again. A candidate the file's end may
  // still make a message is not said to be none until the file holds enough of it to tell.
  SaidOffsets said_cands;
  // A file that changes while it is read (GribSearch.cpp).
  // An edition 2 message whose fields are handed out while the file changes: the fields not yet
  // handed out are read from the message as the file holds it now, once it is whole again, walked
  // from its first section (its grid, bit map and product as they are now) past as many fields as
  // were handed out. field_num: which field of its message the field described last is, from 0.
  // resume_at: the offset of the message while it is to be taken again (-1 none), resume_size its
  // length, resume_fields the fields of it to walk past.
  int field_num = 0;
  int64_t resume_at = -1;
  int64_t resume_size = 0;
  int resume_fields = 0;
  // The message at gloc is taken again from the file before its walk goes on after `fields` fields.
  void takeAgain(int fields);
  // The same of the message of `length` octets at `off`.
  void takeAgain(int64_t off, int64_t length, int fields);
  // The message found again where it was, of the length it had: its first `fields` fields walked
  // past, said nothing of; false when it now holds no field after them.
  bool walkPast(int fields);
  // Where the search began that found the first message passed over without a field (no data
  // section, a grid or product this reader does not read) since the last field described, -1 none.
  // A search after a change begins again there, so that a message written over one of them, mended
  // in place anywhere, or written into the octets passed over before them, is not lost.
  int64_t passed_from_msg = -1;
  // The messages passed over without a field, each with what was said of it (a digest of its
  // warnings), so that one met again as it was (by a search after a change) is not said again. At
  // most kMostPassedSaid are kept, in order of offset and field.
  struct PassedMessage {
    int64_t at, length;
    int field;
    uint64_t said;
    bool operator<(const PassedMessage& o) const { return at < o.at || (at == o.at && field < o.field); }
  };
  static constexpr size_t kMostPassedSaid = 4096;
  std::vector<PassedMessage> passed_said;
  // True when the field field_num of the message at gloc was passed over before with the same
  // warnings as `said` now; otherwise it is noted with them.
  bool passedAgain(const std::string& said);
  int64_t search_from = -1;  // where the last search began
  bool searched = false;     // the last readHeader searched (did not go on in the message held)
  // Where the search that found the field described last began (the first search of its describeNext,
  // before the messages and bulletins it passed over): a read after a peek whose file has changed
  // looks again from there. -1 none. When that search took again a message whose fields were handed
  // out in part, the read takes it again the same way: field_resume the fields walked past (-1 it
  // was a search of its own), field_resume_size the message's length.
  int64_t field_from = -1;
  int field_resume = -1;
  int64_t field_resume_size = 0;
  int search_resume = -1;  // the same of the last search
  // A file opened (or rewound) while it holds too few octets to tell its framing (empty, or the start
  // of a bulletin's first mark) has its framing told again from framing_at before each search, until
  // it can be told; `settle`: once told, it is told for good.
  bool framing_open = false;
  int64_t framing_at = 0;
  void tellFraming(const unsigned char* head, int n, int64_t at);
  void framingAgain(bool settle);
  char wmo_hdr[30];
  int64_t size;    // length of the current message
  int num;
  bool peeked;
  bool described;  // the field peeked is described (its sections decoded) and its message is held
  Block msg;       // the current message's first octets (all of them once its values are read)
  bool mfile;      // msg comes from the file, from gloc, and can be read further
  int64_t moff;    // edition 2: offset in msg of the next section
  int64_t doff;    // offset in msg of the current field's data section (0: none)
  int64_t dlen;    // its length
  int64_t bmoff_msg;  // edition 1: offset of the bit map section (0: none)
  int hdr_field;   // header-file mode: which field of the message at the line's offset
  int64_t hdr_off; // the previous header line's offset
  int hdr_num;      // header-file mode: the number of the header line last read, from 1
  char hdr_line[121];
  float miss;
  int sect;
  int64_t slen;
  bool cont;
  bool pcont;
  int64_t data_pnts;
  int drs_temp;
  // Why the data representation of the current field cannot be unpacked; null when it can.
  const char* drs_fault;
  float lat;
  int ydir;        // 1 rows stored south to north, -1 north to south
  int xalt;        // 1 successive rows run in opposite directions
  bool xwest;      // rows run westward
  bool xcols;      // points along a column are consecutive
  int pole;
  int thin;
  int* thin_val;
  int thin_n;
  bool thin_round;  // the rows go once round the earth: each row's last point neighbours its first
  double ref, sfac, dscale;
  int max_val;
  int data_type;
  unsigned char* bmb;  // the bit map the current field's values are spread over, null none
  int64_t bmlen;
  int bm_unknown;  // edition 2: the predefined bit map named that is not known, -1 none
  // Edition 2: the bit map defined last in the message (indicator 0, or a predefined one), which a
  // later field names again by indicator 254, on the grid section of as many points as the one it
  // was defined on. bm_kept holds it while the current field goes without it (bmb null then).
  unsigned char* bm_kept = nullptr;
  int64_t bm_kept_len = 0;
  int bm_defined = -1;       // -1 none yet in the message, 0 one of its own, else the predefined one
  int64_t bm_points = -1;    // the points of the grid section it was defined after, -1 none
  int bm_field = -1;         // the current field's indicator, -1 no bit map section
  int64_t grid_points = -1;  // the points of the message's last grid section, -1 none yet
  int bpval;
  int num_bits;
  int split_method, miss_type;
  float miss1, miss2;
  int64_t num_group;
  int num_bits_gref, ref_gwidth, num_bits_gwidth;
  int64_t ref_glen;
  int inc_glen;
  int64_t last_glen;
  int num_bits_glen, order, spat_bytes;
  float* map;
  int num_map;
  int valid_data[NUM_VALID];
  int bad;
  int bad_limit;
  int bad_max;
  int lev_type;
  int grid_type;
  bool grid_ok;    // the current field's grid is known
  int grid_rep;    // edition 1: the grid section's data representation type (-1: no grid section)
  int gds_temp;    // edition 2: the template of the last grid section
  // Grid sections: whether this file's grids on an ellipsoid were said to be placed on the sphere
  // (sayPlacedOnSphere); cleared when a file is opened.
  bool sphere_said = false;
  // Writing: the file under its temporary name, the packed values of the message being built, the
  // width asked for and the messages written since the file was opened.
  OutputFile output;
  BitWriter bits;
  uint32_t bit_mask = 0;
  int value_bits = 0;
  int64_t written = 0;

  // Header-file mode while the data file is still written (GribFile.cpp). A line whose message the
  // data file does not hold whole yet waits for it: the header file stands after the line, which
  // each call looks at again, and its message is read once it is whole. It is passed over (said)
  // only when a later line names a whole message, so that in a data file that stands still it holds
  // up none of the lines after it.
  static constexpr int kLineWhole = 0;     // the message named is whole, or none that the file could still complete
  static constexpr int kLineBeyond = 1;    // the offset lies at or past the data file's end (or is negative)
  static constexpr int kLineCut = 2;       // the message runs past the data file's end
  static constexpr int kLineNoOffset = 3;  // the line gives no offset
  // How the message a line names lies in the data file as it is now.
  struct LineLook {
    int why = kLineWhole;
    int64_t end = -1;     // the data file's length
    int64_t at = -1;      // where the message's "GRIB" begins, -1 not there yet
    int64_t length = -1;  // the length its indicator names, -1 not known yet
  };
  LineLook lineMessage(int64_t off);
  // The warning for line num, which gives off and names no whole message now: it waits, or it is
  // passed over.
  static void sayHeaderLine(int num, int64_t off, const LineLook& look, bool waits);
  // Line num waits: said when it was not before.
  void lineWaits(int num, int64_t off, const LineLook& look);
  bool hdr_wait = false;  // the current header line waits for its message
  int hdr_said = 0;       // the last header line whose wait was said (its number), 0 none
};

}  // namespace ZOL
