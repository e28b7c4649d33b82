// Program helpers: help text, banner, the resource-file start-up, interactive commands and prompts.
#pragma once

namespace ZOL {

class ResrcDBList;
class String;

class Prog {
public:
  // When the resource "help" is present: the description line and the help text, answers 1 (the
  // program then ends with code 0); else 0.
  static int printHelp(ResrcDBList& keyed, ResrcDBList& positional, const char* description);
  // "      <title> (Ver <version>)" and an empty line at the given message level (4 by default). 1.
  static int printProg(int level, const char* title);
  static int printProg(const char* title);

  // Start-up of the programs without declared options: reads the resource files of the search list
  // (list, else the environment variable zoldefault, else the standard directories) for the program
  // prog with resource name name, defining tag in each file, then applies "message", "file_path" and
  // "cur_time". Answers 1.
  static int readResrcFile(const char* prog, const char* name, const char* tag, const char* list);
  static int readResrcFile();
  static int readResrcFile(const char* name);
  static int readResrcFile(const char* name, const char* list);

  // An interactive command: "set name value", "set" (lists the table) or "exit". 1 when the text was a
  // command, 0 when it is an ordinary answer.
  static int setCommand(const char* text);
  // Writes the prompt text (as plain text), reads one line from standard input into buf (at most
  // size-2 characters, trailing white space removed) until a line is no command. 1 with the answer;
  // 0 with an empty buf when standard input ends.
  static int prompt(const char* text, char* buf, int size);
  static int prompt(const char* text, String& answer);
  // A new String (owned by the caller) holding the answer; empty when standard input ends.
  static String* prompt(const char* text);
};

}  // namespace ZOL
