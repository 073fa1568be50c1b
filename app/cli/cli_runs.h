// The run functions of the command table's rows, each in its own file.
#pragma once

#include "app/cli/cli_table.h"

int RunList(const CliRequest& r, CliStreams& io);        // cli_list.cpp
int RunSend(const CliRequest& r, CliStreams& io);        // cli_send.cpp
int RunRead(const CliRequest& r, CliStreams& io);        // cli_read.cpp
int RunGetFeature(const CliRequest& r, CliStreams& io);  // cli_feature.cpp
int RunGetInput(const CliRequest& r, CliStreams& io);    // cli_feature.cpp
int RunSetFeature(const CliRequest& r, CliStreams& io);  // cli_feature.cpp
int RunDescriptor(const CliRequest& r, CliStreams& io);  // cli_descriptor.cpp
int RunRecord(const CliRequest& r, CliStreams& io);      // cli_record.cpp
int RunReplay(const CliRequest& r, CliStreams& io);      // cli_replay.cpp
int RunRun(const CliRequest& r, CliStreams& io);         // cli_run.cpp
int RunDecode(const CliRequest& r, CliStreams& io);      // cli_decode.cpp
