#include "base/ResrcDB.h"

#include <strings.h>

#include <cstring>

#include "base/Resrc.h"
#include "base/ResrcCL.h"
#include "base/ResrcDBList.h"
#include "base/ResrcEnv.h"
#include "base/ResrcFile.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "base/ZolResrc.h"

namespace ZOL {

namespace {

// Where the resource files are looked for when the resource "default" does not say.
const char* const kDefaultSearch = ".:/home/zol/etc:/usr/local/zol/etc:/etc/zol";

// Source kinds of resource values.
constexpr int kFromPath = 1;
constexpr int kFromFile = 2;
constexpr int kFromEnv = 3;
constexpr int kFromCommand = 4;

// Keys the first pass of the command line has handled: a non-empty abbreviation of "name" and anything
// starting with "default" or "df", all ignoring case.
bool isStartupKey(const char* key) {
  size_t n = std::strlen(key);
  if (n > 0 && n <= 4 && strncasecmp(key, "name", n) == 0) return true;
  return strncasecmp(key, "default", 7) == 0 || strncasecmp(key, "df", 2) == 0;
}

// Applies one resource-file pair: every declared option that the key names gets the value; when none
// does, the resource that the key names for this program gets it.
void applyFilePair(Resrc& table, ResrcFile& reader, ResrcDBList* const lists[2], const String& key,
                   const String& value, String& resource) {
  int matched = 0;
  for (int l = 0; l < 2; l++) {
    lists[l]->rewind();
    for (ResrcDBItem* item = lists[l]->next(); item != nullptr; item = lists[l]->next()) {
      if (item->name == nullptr || !reader.compare(item->name, key.get())) continue;
      table.add(item->name, value.get(), kFromFile);
      matched++;
    }
  }
  if (matched == 0 && reader.valid(key.get())) {
    reader.parseName(key.get(), resource);
    table.add(resource.get(), value.get(), kFromFile);
  }
}

void readResourceFiles(Resrc& table, ResrcDBList* const lists[2]) {
  ResrcFile reader(table);
  const char* search = table.get("default");
  // An empty search list (for example -df given without a value) reads no file at all.
  Strings elements(search != nullptr ? search : kDefaultSearch, ':');

  char remembered[ResrcFile::kMaxTags][ResrcFile::kTagSize];
  int numRemembered = 0;
  String key(ResrcFile::kKeySize);
  String value(ResrcFile::kValueSize);
  String resource(ResrcFile::kNameSize);
  for (int i = 0; i < elements.getNum(); i++) {
    const char* element = elements.getString(i);
    if (element == nullptr) continue;  // an empty element names no file
    if (element[0] == '+') {
      // A tag, defined in every file read after it.
      if (element[1] != '\0' && numRemembered < ResrcFile::kMaxTags) {
        StrLib::copy(remembered[numRemembered++], ResrcFile::kTagSize, element + 1);
      }
      continue;
    }
    if (!reader.open(element)) continue;
    for (int t = 0; t < numRemembered; t++) reader.setTag(remembered[t]);
    while (reader.get(key, value) == 1) applyFilePair(table, reader, lists, key, value, resource);
    reader.close();
  }
}

// The resource that a keyed command-line word sets: the option with exactly these letters; else the
// option with exactly this name; else, when the key is itself a known resource name, that resource (an
// exact name wins over an abbreviation of another, so -model sets model and not model_path); else the
// first option whose name the key abbreviates; else the key itself.
const char* resourceForKey(Resrc& table, ResrcDBList& keyed, const char* key) {
  keyed.rewind();
  for (ResrcDBItem* item = keyed.next(); item != nullptr; item = keyed.next()) {
    if (ResrcCL::compare(key, item->name, item->cmdln) == 2) return item->name;
  }
  keyed.rewind();
  for (ResrcDBItem* item = keyed.next(); item != nullptr; item = keyed.next()) {
    if (item->name != nullptr && std::strcmp(item->name, key) == 0) return item->name;
  }
  if (ZolResrc::find(key) >= 0 || table.get(key) != nullptr) return key;
  keyed.rewind();
  for (ResrcDBItem* item = keyed.next(); item != nullptr; item = keyed.next()) {
    if (item->name != nullptr && ResrcCL::compare(key, item->name, nullptr) == 1) return item->name;
  }
  return key;
}

}  // namespace

int ResrcDB::decodeProgramName(const char* path, String& name) {
  name.clear();
  if (path == nullptr) return 0;
  const char* slash = std::strrchr(path, '/');
  name.copy(slash != nullptr ? slash + 1 : path);
  return 1;
}

int ResrcDB::create(const Strings& args, ResrcDBList& keyed, ResrcDBList& positional) {
  Resrc& table = Zol::resrc;
  ResrcDBList* const lists[2] = {&keyed, &positional};

  // The program path.
  String prog(30);
  decodeProgramName(args.getString(0), prog);
  table.add("prog", prog.get(), kFromPath);
  Zol::setProgramName(prog.get());
  table.add("name", prog.get(), kFromPath);

  String key(30);
  String value(250);
  if (ResrcEnv::get(table, "default", nullptr, value)) table.add("default", value.get(), kFromEnv);

  // Command line, first pass: only the program's resource name and the search list, which the
  // resource files and the environment depend on.
  ResrcCL walker(args);
  for (;;) {
    int got = walker.getKeyed(key, value);
    if (got < 0) break;
    if (got == 0) {
      walker.getPosition(value);
      continue;
    }
    if (key.length() == 0) continue;  // "--"
    if (ResrcCL::compare(key.get(), "name", "na") != 0) {
      table.add("name", value.get(), kFromCommand);
    } else if (key.iequal("default") || key.iequal("df")) {
      table.add("default", value.get(), kFromCommand);
    }
  }

  readResourceFiles(table, lists);

  // Environment: only the declared options are looked up.
  for (int l = 0; l < 2; l++) {
    lists[l]->rewind();
    for (ResrcDBItem* item = lists[l]->next(); item != nullptr; item = lists[l]->next()) {
      if (item->name == nullptr) continue;
      if (ResrcEnv::get(table, item->name, item->env, value)) table.add(item->name, value.get(), kFromEnv);
    }
  }

  // Command line, second pass: everything else. The last positional option collects every surplus
  // word, one per line.
  walker.rewind();
  int numPositional = positional.getNum();
  for (;;) {
    int got = walker.getKeyed(key, value);
    if (got < 0) break;
    if (got == 0) {
      int k = walker.getPosition(value);
      if (numPositional == 0) continue;
      ResrcDBItem* item = positional.get(k < numPositional - 1 ? k : numPositional - 1);
      if (item == nullptr || item->name == nullptr) continue;
      if (table.getType(item->name) == kFromCommand) {
        table.append(item->name, value.get(), '\n');
      } else {
        table.add(item->name, value.get(), kFromCommand);
      }
      continue;
    }
    if (key.length() == 0 || isStartupKey(key.get())) continue;
    table.add(resourceForKey(table, keyed, key.get()), value.get(), kFromCommand);
  }

  const char* message = table.get("message");
  if (message != nullptr) Zol::setMessageLevel(message);
  const char* filePath = table.get("file_path");
  if (filePath != nullptr) Zol::setDatabasePath(filePath);
  if (Zol::isDebug(5)) table.printAll();
  return 1;
}

int ResrcDB::printHelp(const char* prog, ResrcDBList& keyed, ResrcDBList& positional) {
  if (prog == nullptr) prog = Zol::getProgramName();
  Zol::outMessage(1, "%s syntax (version:%s)\n", prog, Zol::getVersion());
  Zol::outMessage(1, "   %s [options...]\n", prog);
  Zol::outMessage(1, "Keyed options...\n");
  Zol::outMessage(1, " -df file...  Resource/defaults file name\n");
  Zol::outMessage(1, " -na name     Program name\n");
  keyed.rewind();
  for (ResrcDBItem* item = keyed.next(); item != nullptr; item = keyed.next()) {
    Zol::outMessage(1, " %s\n", item->help != nullptr ? item->help : "");
  }
  Zol::outMessage(1, "Positional options...\n");
  positional.rewind();
  for (ResrcDBItem* item = positional.next(); item != nullptr; item = positional.next()) {
    Zol::outMessage(1, " %s\n", item->help != nullptr ? item->help : "");
  }
  return 1;
}

}  // namespace ZOL
