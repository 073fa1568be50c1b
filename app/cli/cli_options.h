// The options and plain arguments the rows of the command table take, each
// defined once with the reader that checks its value.
#pragma once

#include "app/cli/cli_table.h"

// Device selection, taken by every row that opens a device.
extern const CliOption kOptVid, kOptPid, kOptVer, kOptPath, kOptSerial, kOptUsagePage, kOptUsage;
extern const CliOption* const kSelectionOptions[7];

extern const CliOption kOptRead;        // --read N: input reports after a send
extern const CliOption kOptCount;       // --count N: input reports to read
extern const CliOption kOptTimeout;     // --timeout MS
extern const CliOption kOptInterval;    // --interval MS: between reports of send -
extern const CliOption kOptFormat;      // --format dialog|plain|json
extern const CliOption kOptLength;      // --length N: a get-report's bytes
extern const CliOption kOptJson;        // --json
extern const CliOption kOptRaw;         // --raw
extern const CliOption kOptJunit;       // --junit FILE
extern const CliOption kOptTap;         // --tap
extern const CliOption kOptKeepGoing;   // --keep-going
extern const CliOption kOptSpeed;       // --speed X: replay's pace
extern const CliOption kOptLoop;        // --loop
extern const CliOption kOptDecode;      // --decode: reports' fields as comments
extern const CliOption kOptOutput;      // --output FILE
extern const CliOption kOptDuration;    // --duration MS
extern const CliOption kOptDevice;      // --device N: one device of a recording
extern const CliOption kOptKind;        // --kind input|output|feature
extern const CliOption kOptDescriptor;  // --descriptor FILE: instead of a device
extern const CliOption kOptFields;      // --fields FILE: the user's fields

// Plain arguments' readers.
bool ReadReportArgument(const std::string& name, const std::string& value, CliRequest& r,
                        std::string* error);  // HEX
bool ReadReportsArgument(const std::string& name, const std::string& value, CliRequest& r,
                         std::string* error);  // HEX, or - for standard input
bool ReadScriptArgument(const std::string& name, const std::string& value, CliRequest& r,
                        std::string* error);  // SCRIPT, or - for standard input
bool ReadRecordingArgument(const std::string& name, const std::string& value, CliRequest& r,
                           std::string* error);  // FILE
bool ReadDescriptorFileArgument(const std::string& name, const std::string& value, CliRequest& r,
                                std::string* error);  // FILE, or - for standard input
bool ReadDecodedReportArgument(const std::string& name, const std::string& value, CliRequest& r,
                               std::string* error);  // HEX... or one -
bool ReadReportIdArgument(const std::string& name, const std::string& value, CliRequest& r,
                          std::string* error);  // ID
