// Test-only control of thread creation.
#pragma once

namespace corvel::win32::testing {

// Makes the next AfxBeginThread call in this process fail as if the system
// had no thread to give.
void FailNextThreadCreation();

}  // namespace corvel::win32::testing
