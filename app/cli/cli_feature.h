// Feature reports and the input get-report on an open device, for the
// commands and for run's steps.
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "platform/win32/windows_types.h"

// Asks for report reportId (feature or input), length bytes with the ID
// byte (nullopt: as the report descriptor declares it). kExitDone with
// *report, ID first; else the exit code after one line on err.
int GetReportOf(HANDLE h, BYTE reportId, bool feature, std::optional<DWORD> length,
                std::vector<BYTE>* report, std::ostream& err);

// Sends one feature report, ID first. kExitDone, or the exit code after one
// line on err.
int SetFeatureOf(HANDLE h, std::vector<BYTE> report, std::ostream& err);
