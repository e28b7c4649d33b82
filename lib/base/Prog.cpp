#include "base/Prog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/DateTool.h"
#include "base/File.h"
#include "base/Resrc.h"
#include "base/ResrcDB.h"
#include "base/ResrcDBList.h"
#include "base/ResrcFile.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// Where the programs without options look for resource files when neither the caller nor the
// environment variable zoldefault says.
const char* const kDefaultSearch = ".:/home/zol/etc:/usr/local/zol/etc";

// Longest word that an interactive command reads (command and resource name).
constexpr int kWordSize = 20;
// Line buffer of the String forms of prompt.
constexpr int kPromptLine = 160;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char* skipBlanks(const char* p) {
  while (*p != '\0' && isBlank(*p)) p++;
  return p;
}

// Copies the word at p that ends at a blank (or at '=' when stopAtEquals) into word, keeping at most
// kWordSize-1 characters; answers the position after the whole word.
const char* takeWord(const char* p, char* word, bool stopAtEquals) {
  const char* start = p;
  while (*p != '\0' && !isBlank(*p) && !(stopAtEquals && *p == '=')) p++;
  StrLib::copy(word, kWordSize - 1, start, static_cast<int>(p - start));
  return p;
}

}  // namespace

int Prog::printHelp(ResrcDBList& keyed, ResrcDBList& positional, const char* description) {
  if (Zol::getResrc("help") == nullptr) return 0;
  const char* prog = Zol::getResrc("prog");
  if (prog == nullptr) prog = Zol::getProgramName();
  Zol::outMessage(1, "%s: %s\n", prog, description != nullptr ? description : "");
  ResrcDB::printHelp(prog, keyed, positional);
  return 1;
}

int Prog::printProg(int level, const char* title) {
  Zol::outMessage(level, "      %s (Ver %s)\n\n", title != nullptr ? title : "", Zol::getVersion());
  return 1;
}

int Prog::printProg(const char* title) { return printProg(4, title); }

int Prog::readResrcFile(const char* prog, const char* name, const char* tag, const char* list) {
  ResrcFile reader;
  reader.set(prog, name);
  const char* search = list;
  if (search == nullptr || search[0] == '\0') search = std::getenv("zoldefault");
  // zoldefault set but empty is an empty search list: no file is read.
  if (search == nullptr) search = kDefaultSearch;
  Strings elements(search, ':');

  String key(ResrcFile::kKeySize);
  String value(ResrcFile::kValueSize);
  for (int i = 0; i < elements.getNum(); i++) {
    const char* element = elements.getString(i);
    if (element == nullptr) continue;  // an empty element names no file
    if (!reader.open(element)) continue;
    if (tag != nullptr && tag[0] != '\0') reader.setTag(tag);
    while (reader.getValid(key, value) == 1) Zol::resrc.put(key.get(), value.get());
    reader.close();
  }

  const char* message = Zol::getResrc("message");
  if (message != nullptr) Zol::setMessageLevel(message);
  const char* filePath = Zol::getResrc("file_path");
  if (filePath != nullptr) Zol::setDatabasePath(filePath);
  const char* curTime = Zol::getResrc("cur_time");
  if (curTime != nullptr) Zol::setInitTime(DateTool::getSeconds(curTime));
  return 1;
}

int Prog::readResrcFile() { return readResrcFile("zol", "zol", nullptr, nullptr); }

int Prog::readResrcFile(const char* name) { return readResrcFile(name, name, nullptr, nullptr); }

int Prog::readResrcFile(const char* name, const char* list) { return readResrcFile(name, name, nullptr, list); }

int Prog::setCommand(const char* text) {
  if (text == nullptr) return 0;
  char word[kWordSize];
  const char* p = takeWord(skipBlanks(text), word, false);
  if (word[0] == '\0') return 0;

  if (std::strcmp(word, "set") == 0) {
    char name[kWordSize];
    p = skipBlanks(p);
    const char* afterName = takeWord(p, name, true);
    if (name[0] == '\0') {
      Zol::print("Set resources\n");
      Zol::resrc.printAll();
      Zol::print("\n");
      return 1;
    }
    p = afterName;
    while (*p != '\0' && (isBlank(*p) || *p == '=')) p++;
    Zol::resrc.put(name, p);
    return 1;
  }
  if (std::strcmp(text, "exit") == 0) Zol::exit(Zol::NOERR);
  return 0;
}

int Prog::prompt(const char* text, char* buf, int size) {
  if (buf == nullptr || size < 2) return 0;
  for (;;) {
    buf[0] = '\0';
    // The prompt is plain text: a '%' in it is printed, never interpreted.
    std::fputs(text != nullptr ? text : "", stdout);
    std::fflush(stdout);
    // A whole line: the tail of one longer than the buffer is thrown away, not read as the next
    // answer.
    File in;
    if (!in.open("-", "r") || in.readLine(buf, size - 1) <= 0) {
      // Standard input has ended: there will be no answer.
      buf[0] = '\0';
      return 0;
    }
    StrLib::trimWS(buf);
    if (!setCommand(buf)) return 1;
  }
}

int Prog::prompt(const char* text, String& answer) {
  char buf[kPromptLine];
  int got = prompt(text, buf, kPromptLine);
  answer.copy(buf);
  return got;
}

String* Prog::prompt(const char* text) {
  String* answer = new (std::nothrow) String(kPromptLine);
  if (answer == nullptr) return nullptr;
  prompt(text, *answer);
  return answer;
}

}  // namespace ZOL
