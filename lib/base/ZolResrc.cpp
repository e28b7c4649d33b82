/*
 * Serves the standard command-line options by number, from two constant tables: one of single
 * options and one of groups, whose rows list option numbers. add turns a number into one or more
 * entries of the caller's list, while getOption goes from a number to its declaration and find
 * from a resource name to its number. An option's number is its position in the table, so
 * inserting or moving an entry shifts the numbers that the group rows and the calling programs
 * rely on. The tables are only read, so the three operations can be called in any order.
 */
#include "base/ZolResrc.h"

#include <cstring>

namespace ZOL {

namespace {

// Resource name, environment variable, letters (null for a positional argument) and help line of each
// standard option, indexed by its number. The help lines are part of the command-line interface: their
// spacing is kept as the programs have always printed it, and two of them (3 and 14) show letters other
// than those declared; the declared letters are what the command line matches.
const ResrcDBItem kOptions[ZolResrc::kNumOptions] = {
    ResrcDBItem("background", "zolback", "bg", "-bg color    Background color"),  // 0
    ResrcDBItem("calibration", "zolcalib", "ca", "-ca cal      Calibration data"),  // 1
    ResrcDBItem("city_file", "zolcity", "cf", "-cf file     City database file"),  // 2
    ResrcDBItem("color_cgrid", "zolclrcgrid", "cocg", "-cogr color  Grid color for fill plots"),  // 3
    ResrcDBItem("color_clabel", "zolclrclab", "cocl", "-cocl color  Contour label color for fill plots"),  // 4
    ResrcDBItem("color_cmap", "zolclrcmap", "cocm", "-cocm color  Map color for fill plots"),  // 5
    ResrcDBItem("color_cont", "zolclrcont", "coco", "-coco color  Contour line color"),  // 6
    ResrcDBItem("color_data", "zolclrdat", "cod", "-cod color   Data color and attribs"),  // 7
    ResrcDBItem("color_fill", "zolclrfill", "cof", "-cof clr...  Fill colors and attribs"),  // 8
    ResrcDBItem("color_front", "zolclrfront", "cofr", "-cofr clr... Front colors and attribs"),  // 9
    ResrcDBItem("color_grid", "zolclrgrid", "cog", "-cog color  Grid color"),  // 10
    ResrcDBItem("color_label", "zolclrlab", "cola", "-cola color  Label color"),  // 11
    ResrcDBItem("color_line", "zolclrln", "coln", "-coln color  Lat-lon line color"),  // 12
    ResrcDBItem("color_map", "zolclrmap", "com", "-com color   Map color and attribs"),  // 13
    ResrcDBItem("color_sound", "zolclrsnd", "cosd", "-codf clr... Parcel sounding color"),  // 14
    ResrcDBItem("color_table", "zolclrtbl", "ct", "-ct files... Color table file"),  // 15
    ResrcDBItem("color_text", "zolclrtxt", "cot", "-cot color   Text color and attribs"),  // 16
    ResrcDBItem("color_watch", "zolclrwatch", "cowa", "-cowa clr... Watch box colors"),  // 17
    ResrcDBItem("con_base", "zolconbase", "cb", "-cb base     Contour base value"),  // 18
    ResrcDBItem("con_path", "zolcpath", "cp", "-cp path     Converted data path"),  // 19
    ResrcDBItem("con_interval", "zolconint", "ci", "-ci intrvl   Contour interval"),  // 20
    ResrcDBItem("current", "zolcurrent", "cu", "-cu [hour]   Currency of input data"),  // 21
    ResrcDBItem("data_path", "zoldpath", "dp", "-dp path     Data path"),  // 22
    ResrcDBItem("device", "zoldevice", "de", "-de device   Device type and params"),  // 23
    ResrcDBItem("draw", "zoldraw", "dr", "-dr types... Draw these types"),  // 24
    ResrcDBItem("file_path", "zolfpath", "fp", "-fp path     File path"),  // 25
    ResrcDBItem("filename", "zolfilenm", nullptr, "filenames... Filenames"),  // 26
    ResrcDBItem("font_list", "zolfont", "fl", "-fl list     List of usable fonts"),  // 27
    ResrcDBItem("format", "zolformat", "fm", "-fm format   Formats"),  // 28
    ResrcDBItem("geometry", "zolgeom", "ge", "-ge geometry Window geometry"),  // 29
    ResrcDBItem("grid_domain", "zolgrddom", "gd", "-gd domain   Grid domain"),  // 30
    ResrcDBItem("grid_path", "zolgpath", "gp", "-gp path     Gridpath"),  // 31
    ResrcDBItem("grid_num", "zolgrdnum", "gn", "-gn num      Gridnumber"),  // 32
    ResrcDBItem("grid_type", "zolgrdtype", "gt", "-gt type     Gridtype"),  // 33
    ResrcDBItem("help", "zolhelp", "h", "-h           Print help"),  // 34
    ResrcDBItem("hour", "zolhour", "ho", "-ho [hour]   Use specific hour"),  // 35
    ResrcDBItem("icon", "zolicon", "ic", "-ic          Specify window icon mode"),  // 36
    ResrcDBItem("identifier", "zolident", "id", "-id ident    Specify the station ID"),  // 37
    ResrcDBItem("image_path", "zolipath", "ip", "-ip path     Image path"),  // 38
    ResrcDBItem("in_file", "zolinfile", "if", "-if files    Input file type"),  // 39
    ResrcDBItem("input", "zolin", "in", "-in type     Input type"),  // 40
    ResrcDBItem("inter", "zolinter", "it", "-it          Run in interactive mode"),  // 41
    ResrcDBItem("label", "zollabel", "la", "-la label... Plot these labels"),  // 42
    ResrcDBItem("level", "zollevel", "le", "-le level    Vertical level"),  // 43
    ResrcDBItem("log_file", "zollog", "lf", "-lf file     Log file name"),  // 44
    ResrcDBItem("logo", "zollogo", "lo", "-lo logo     Logo overlay"),  // 45
    ResrcDBItem("map_file", "zolmap", "mf", "-mf files    Map files"),  // 46
    ResrcDBItem("message", "zolmess", "me", "-me level    Message level"),  // 47
    ResrcDBItem("model", "zolmodel", "mo", "-mo type     Model type"),  // 48
    ResrcDBItem("model_path", "zolmpath", "mp", "-mp path     Model path"),  // 49
    ResrcDBItem("name_conv", "zolname", "nc", "-nc file     Name convention file"),  // 50
    ResrcDBItem("num_hour", "zolnumhour", "nh", "-nh [hour]   Number of hours to use"),  // 51
    ResrcDBItem("object_param", "zolobject", "oa", "-oa smooth[,radinf,pass,conv,min] Specifies objective analysis params"),  // 52
    ResrcDBItem("out_file", "zoloutfile", "of", "-of files    Output file type"),  // 53
    ResrcDBItem("output", "zolout", "ou", "-ou type     Output type"),  // 54
    ResrcDBItem("parameter", "zolparam", "pa", "-pa param... Program parameters"),  // 55
    ResrcDBItem("plot_domain", "zolpltdom", "pd", "-pd domain   Plot domain"),  // 56
    ResrcDBItem("plot_range", "zolrange", "ra", "-ra range    Plot ranges"),  // 57
    ResrcDBItem("plot_scale", "zolscale", "sc", "-sc scale    Plot scale factor"),  // 58
    ResrcDBItem("plot_type", "zolplot", "pl", "-pl type     Plot type"),  // 59
    ResrcDBItem("product", "zolproduct", "ph", "-ph prod     Product header"),  // 60
    ResrcDBItem("prod_file", "zolprodfile", "pf", "-pf file     Product file used for ingest"),  // 61
    ResrcDBItem("raw_path", "zolrpath", "rp", "-rp path     Raw path"),  // 62
    ResrcDBItem("sat_path", "zolspath", "sp", "-sp path     Satellite path"),  // 63
    ResrcDBItem("stat_prior", "zolprior", "pr", "-pr prior    Station priority"),  // 64
    ResrcDBItem("text_path", "zoltpath", "tp", "-tp path     Text path"),  // 65
    ResrcDBItem("time", "zoltime", "ft", "-ft time     Forecast time"),  // 66
    ResrcDBItem("timezone", "zoltz", "tz", "-tz zone     Time zone"),  // 67
    ResrcDBItem("title", "zoltitle", "ti", "-ti title    Window title"),  // 68
    ResrcDBItem("type", "zoltype", "ty", "-ty type     Data type"),  // 69
    ResrcDBItem("variable", "zolvar", "va", "-va var...   Type of data to plot"),  // 70
    ResrcDBItem("var_file", "zolvarfile", "vf", "-vf file     Name of variable file to search"),  // 71
    ResrcDBItem("watch_path", "zolwpath", "wp", "-wp path     Watch path"),  // 72
};

// Members of the standard groups 73 to 88, in the order they are appended; -1 ends a group.
const int kGroups[ZolResrc::kLastGroup - ZolResrc::kFirstGroup + 1][11] = {
    {34, 41, 47, -1},                              // 73 help, inter, message
    {25, 22, 19, 31, 62, 38, 72, 65, 49, 63, -1},  // 74 the paths
    {50, 39, 53, 67, -1},                          // 75 name_conv, in_file, out_file, timezone
    {21, 35, 51, -1},                              // 76 current, hour, num_hour
    {2, 64, -1},                                   // 77 city_file, stat_prior
    {40, 54, -1},                                  // 78 input, output
    {32, 33, -1},                                  // 79 grid_num, grid_type
    {56, 30, 64, -1},                              // 80 plot_domain, grid_domain, stat_prior
    {2, 46, -1},                                   // 81 city_file, map_file
    {59, 58, 28, 55, 24, 42, -1},                  // 82 plot settings
    {27, 15, 16, 7, 8, 13, 10, 11, 12, -1},        // 83 fonts and colours
    {5, 6, 4, -1},                                 // 84 fill-plot colours
    {37, -1},                                      // 85 identifier
    {52, -1},                                      // 86 object_param
    {20, 18, -1},                                  // 87 con_interval, con_base
    {23, 68, 36, 0, 29, 45, -1},                   // 88 device and window
};

// Hands the four fields of entry n to the list. n is used as an index without a check, so it must
// lie in 0 to 72: add tests the number it is given, and the group rows hold only numbers in that
// range. Entry 26 (filename) has null letters, and the null is passed on as it is.
int addOption(ResrcDBList& list, int n) {
  const ResrcDBItem& o = kOptions[n];
  // The list's own answer goes back to add, which does not look at it.
  return list.add(o.name, o.env, o.cmdln, o.help);
}

}  // namespace

// Options and groups share one run of numbers, and the two ranges meet without a gap because
// kFirstGroup equals kNumOptions. One more single option would therefore take number 73 and push
// the groups up, together with the numbers programs use for them. Members are passed on without a
// check for repeats: groups 77 and 80 both hold 64, so a program that adds both offers stat_prior
// to the list twice.
int ZolResrc::add(ResrcDBList& list, int n) {
  if (n >= 0 && n < kNumOptions) {
    addOption(list, n);
  } else if (n >= kFirstGroup && n <= kLastGroup) {
    // Row n - 73 holds the group: 76 reads row 3 and appends 21, 35 and 51. The test is >= 0 and
    // not > 0 because 0 is a real member: group 88 has background in fourth place and would
    // otherwise end after 23, 68 and 36. The -1 is the only stop. Group 74 fills its row of 11
    // with ten members and the -1, so a longer group needs a wider array.
    for (const int* m = kGroups[n - kFirstGroup]; *m >= 0; m++) addOption(list, *m);
  }
  // The 1 tells nothing about n or the list: a number outside both ranges gives it too.
  return 1;
}

// The pointer leads into the constant table, so the caller must not free it, and it stays good
// while the program runs. Group numbers give null as well, since a group has no declaration of its
// own.
const ResrcDBItem* ZolResrc::getOption(int n) {
  if (n < 0 || n >= kNumOptions) return nullptr;
  return &kOptions[n];
}

// Walks the table from 0 and answers the position of the first equal name, so "city_file" gives 2.
// Only the resource name is compared: the environment variable "zolcity" and the letters "cf" both
// give -1. Groups have no names, so no answer lies above 72.
int ZolResrc::find(const char* name) {
  // strcmp needs a real string, so null is answered before the loop.
  if (name == nullptr) return -1;
  for (int n = 0; n < kNumOptions; n++) {
    // Case counts here: "City_File" is not found.
    if (std::strcmp(kOptions[n].name, name) == 0) return n;
  }
  // The -1 may be passed straight on: getOption answers null for it and add appends nothing.
  return -1;
}

}  // namespace ZOL
