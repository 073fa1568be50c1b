// The one table of commands. A row carries everything of one command: its
// name, its options and plain arguments, its help texts and the function
// that runs it. Parsing, `corvel --help` and `corvel COMMAND --help` walk the
// rows; nothing else lists the commands.
//
// Adding a command: write its run function (a file of its own in app/cli/,
// declared in cli_runs.h) and add one row to kCommands in cli_table.cpp. A
// new option is one CliOption in cli_options.cpp (its name, its value's name
// and the function that checks the value into a CliRequest field), listed in
// the rows that take it; every option is refused when given twice.
#pragma once

#include <initializer_list>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/cli/cli_request.h"

struct CliStreams {
  std::istream& in;
  std::ostream& out;  // what the command prints, a line at a time as it comes
  std::ostream& err;  // errors, one line each
};

// Checks one value (an option's or a plain argument's) into the request. On a
// bad value returns false with *error saying why in one line, naming the
// option as `name` says (e.g. "--count '0' is not a count of reports").
using CliValueReader = bool (*)(const std::string& name, const std::string& value,
                                CliRequest& request, std::string* error);

struct CliOption {
  const char* name;   // "--timeout"
  const char* value;  // the value's name in help ("MS"); nullptr: a flag without value
  CliValueReader read;
};

struct CliArgument {
  const char* name;       // "HEX", as the usage line shows it
  CliValueReader read;    // called with name as the option name
  const char* missing;    // the message when it is not given
  bool optional = false;  // only after the required ones
  bool repeated = false;  // the last one only: it takes every plain argument left
};

// Whether the command opens a device: the selection options (--vid, --pid,
// --ver, --path, --serial) are taken, and with kRequired one is needed.
enum class CliDevice { kNone, kRequired, kOptional };

struct CliCommand {
  const char* name;     // as typed: "get-feature"
  const char* usage;    // after "corvel NAME ": "ID DEVICE [--length N]"
  const char* brief;    // corvel --help's line: the arguments shown ("ID [--length N]")
  const char* summary;  // and what it does ("a feature report")
  const char* help;     // corvel NAME --help: what it does, its options
  // Lists the compiler lays out, as the whole table: nothing to build at start.
  std::initializer_list<const CliOption*> options = {};  // besides the selection options
  std::initializer_list<CliArgument> arguments = {};
  CliDevice device = CliDevice::kRequired;
  // Rules across options, after every value was read (nullptr: none).
  bool (*check)(const CliRequest& request, std::string* error) = nullptr;
  // Returns the exit code (CliExit).
  int (*run)(const CliRequest& request, CliStreams& io) = nullptr;
};

std::span<const CliCommand> Commands();
// The row of the command named so; nullptr when there is none.
const CliCommand* FindCommand(const std::string& name);

// Reads the arguments after the command's name into *request (its command
// set to this row). On a usage error returns false with *error saying what is
// wrong in one line, "NAME: ...", everything the user typed in it escaped.
bool ParseCliRequest(const CliCommand& command, const std::vector<std::string>& args,
                     CliRequest* request, std::string* error);

// The command's --help text, ending with a line break.
std::string CommandHelpText(const CliCommand& command);
// The commands' part of corvel --help.
std::string CommandsSummaryText();
// The exit codes, for the help texts.
std::string CliExitCodesText();

// Runs the command the request names (or prints its help). Returns the exit
// code (CliExit).
int RunCliCommand(const CliRequest& request, CliStreams& io);
