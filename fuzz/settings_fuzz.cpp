// The settings file as the user's disk may hold it (cut short, edited by
// hand, another program's): each input is the whole INI file. The reads the
// dialog makes must not crash and give the default or a value the file
// spells, and what the program writes next to that file reads back as
// written, the other entry untouched.
// Each execution writes files: fewer of them in make test.
// Runs in make test: 1000
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/ui/cwinapp.h"
#include "ui/corvel_dlg.h"

namespace {

std::string ConfigFile() {
  static const std::string file = [] {
    char folder[] = "/tmp/corvel-settings-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    return std::string(folder) + "/corvel-fuzz/corvel-fuzz.conf";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CWinApp app(u"corvel-fuzz");
  const std::string file = ConfigFile();
  ::mkdir(file.substr(0, file.rfind('/')).c_str(), 0700);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const UINT shown = app.GetProfileInt(kProfileReceive, kProfileTimestamps, 7);
  FUZZ_CHECK(shown == 7 || app.GetProfileInt(kProfileReceive, kProfileTimestamps, 8) == shown);
  const CString folder = app.GetProfileString(kProfileReceive, kProfileSaveFolder, u"none");

  // The save folder is remembered beside whatever the file held, under a
  // name with the INI format's own characters (a path holds no NUL).
  std::u16string name = folder.str() + u"/\\;=\"[]#%\n文件夹";
  std::erase(name, u'\0');
  const CString written(name);
  if (app.WriteProfileString(kProfileReceive, kProfileSaveFolder, written)) {
    FUZZ_CHECK(app.GetProfileString(kProfileReceive, kProfileSaveFolder, u"") == written);
    FUZZ_CHECK(app.GetProfileInt(kProfileReceive, kProfileTimestamps, 7) == shown);
  }
  return 0;
}
