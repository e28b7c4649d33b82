// Decoding of domain texts: comma templates, station identifiers and region names.
#pragma once

namespace ZOL {

class Domain;
class DomainVal;
class Strings;

// A domain text is split at commas into items and tried against a fixed list of templates, the
// first of which is the full form that grid and image files store
// ("pstereo:38.5:-98:::,38.5,-98,700,500,0.08,0.08"); shorter forms such as
// "ps,38.5,-98,700,500,.08,.08", "40,-100", a station identifier or a region name get their missing
// fields from defaults.
//
// decode() serves texts a user typed: it may look stations up in the station database and names up
// in region files, and follows a region that names another region at most kMaxDepth times, so a
// region file that refers to itself ends. decodeText() serves texts read from data files: the full
// form only, without any look-up, file or recursion, so a file's contents cannot open other files.
class DomainTool {
public:
  static constexpr int kMaxDepth = 8;    // region look-ups followed for one text
  static constexpr int kMaxCityFile = 20;  // characters kept of a station file named in an "id:" item

  static int proj(const char* name);  // Domain::getProj

  // Applies one template (comma-separated words) to the items: 1 when it applied, 0 when the count
  // differs or an item is bad (the fields set before the bad item stay set). A first item "miss" or
  // "none" answers 1 and sets nothing.
  static int setParams(DomainVal& v, const Strings& items, const char* templ);

  // 1 when the text was understood, else 0 with a warning. "miss" and "none" answer 1, nothing set.
  static int decode(DomainVal& v, const char* text);
  // Decodes into a fresh record and sets the domain from it; 0 leaves the domain unchanged.
  static int decode(Domain& d, const char* text);

  // The full form only (and "miss"/"none"), for texts that come from data files.
  static int decodeText(DomainVal& v, const char* text);
  static int decodeText(Domain& d, const char* text);

  // The resource "plot_domain" when it is set, else the text; 0 when neither is there.
  static int set(Domain& d, const char* text);
  static int set(Domain& d);

private:
  static int decode(DomainVal& v, const char* text, int depth);
  static int tryTemplates(DomainVal& v, const Strings& items, bool fullOnly);
  static int setItem(DomainVal& v, const Strings& items, int i, const char* word);
  static int setProjItem(DomainVal& v, const char* item);
  static int setStationItem(DomainVal& v, const char* item);
};

}  // namespace ZOL
