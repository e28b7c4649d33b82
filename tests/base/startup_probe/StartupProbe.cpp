// Runs the program start-up in a process of its own and prints what it produced, for the start-up
// tests. Without a mode word it is a program that declares its options (frostzone's declarations);
// the first argument can select another road:
//   @files NAME [LIST [TAG]]  the resource-file road of the programs without options
//   @prompt TEXT              one interactive prompt on standard input
//   @noargs                   the declared road with an empty argument list
#include <cstdio>
#include <cstring>

#include "base/Prog.h"
#include "base/Resrc.h"
#include "base/ResrcDB.h"
#include "base/ResrcDBList.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "base/ZolResrc.h"

using namespace ZOL;

namespace {

void declare(ResrcDBList& keyed, ResrcDBList& positional) {
  ZolResrc::add(keyed, 73);
  ZolResrc::add(keyed, 74);
  ZolResrc::add(keyed, 75);
  ZolResrc::add(keyed, 54);
  ZolResrc::add(keyed, 76);
  ZolResrc::add(keyed, 80);
  keyed.add("nids_file", "zolnids", "nf", "-nf file     Name convention for nids data");
  keyed.add("prec_mask", "zolprmsk", "pm", "-pm grid     Grid specifying precip mask");
  ZolResrc::add(keyed, 55);
  ZolResrc::add(positional, 26);
}

void dump() {
  std::printf("--- table\n");
  std::fflush(stdout);
  Zol::resrc.printAll();
  std::fflush(stdout);
  std::printf("--- state\nprogram=%s\nmask=0x%x\npath=%s\ninit=%lld\n", Zol::getProgramName(),
              static_cast<unsigned>(Zol::getMessageLevel()), Zol::getDatabasePath(),
              static_cast<long long>(Zol::getInitTime()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "@files") == 0) {
    const char* list = argc >= 4 ? argv[3] : nullptr;
    const char* tag = argc >= 5 ? argv[4] : nullptr;
    Prog::readResrcFile(argv[2], argv[2], tag, list);
    dump();
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "@prompt") == 0) {
    String answer;
    int got = Prog::prompt(argv[2], answer);
    std::printf("\ngot=%d answer=[%s] model=[%s]\n", got, answer.get(), Zol::getResrc("model", "-"));
    return 0;
  }

  ResrcDBList keyed;
  ResrcDBList positional;
  declare(keyed, positional);
  Strings args;
  if (!(argc >= 2 && std::strcmp(argv[1], "@noargs") == 0)) args.set(argc, argv);
  ResrcDB::create(args, keyed, positional);
  if (Prog::printHelp(keyed, positional, "Start-up probe")) Zol::exit(Zol::NOERR);
  Prog::printProg("STARTUP PROBE");
  dump();
  return 0;
}
