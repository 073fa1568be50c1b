// Input reports printed as they come: shared by read and send --read.
#pragma once

#include <optional>
#include <string>

#include "app/cli/cli_table.h"
#include "app/cli/cli_transfer.h"

// Reads from hRead until count reports (nullopt: until the device goes or
// the deadline), numbering them from *number on. Exit code: done, timeout
// (count not reached; timeoutMs names the time in the message), device error.
// context starts every error line ("" or "line 3: "). With fields, each
// report's fields too (read --decode).
int ReadReports(HANDLE hRead, const CliRequest& r, std::optional<unsigned> count,
                const CliDeadline& deadline, unsigned timeoutMs, unsigned long long* number,
                const std::string& context, CliStreams& io, const CliFields* fields = nullptr);
