// Thread creation that fails on demand, for tests of that error path.
#pragma once

namespace corvel::win32::testing {

// Makes the next AfxBeginThread call in this process fail as if the system
// had no thread to give (ERROR_NOT_ENOUGH_MEMORY).
void FailNextThreadCreation();

}  // namespace corvel::win32::testing
