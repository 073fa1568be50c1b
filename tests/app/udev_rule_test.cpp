// corvel --udev-rule: the rule names exactly one device in the kernel's own
// spelling, and --install writes it only after a yes, telling udev after.
#include "app/udev_rule.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/scratch_mounts.h"

namespace {

namespace fs = std::filesystem;

class UdevRuleCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/corvel-rules-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Runs the command with answer on stdin; returns the exit code.
  int Run(bool install, const char* answer, const std::string& udevadm = "true") {
    FILE* in = ::fmemopen(const_cast<char*>(answer), std::strlen(answer) + 1, "r");
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    FILE* out = ::open_memstream(&outText, &outSize);
    FILE* err = ::open_memstream(&errText, &errSize);
    const int rc =
        RunUdevRuleCommand(0x0483, 0x57AB, install, {m_dir.string(), udevadm}, in, out, err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    m_out = outText;
    m_err = errText;
    std::free(outText);
    std::free(errText);
    return rc;
  }
  fs::path RulePath() const { return m_dir / "70-corvel-0483-57AB.rules"; }

  fs::path m_dir;
  std::string m_out, m_err;
};

TEST_F(UdevRuleCommand, RuleMatchesTheKernelsNameOfThatHidDeviceOnly) {
  const std::string rule = OneDeviceRuleText(0x0483, 0x57ab);
  std::istringstream lines(rule);
  std::string active;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') active += line + "\n";
  }
  // The HID device is "0003:0483:57AB.0001": uppercase, any bus, any instance.
  EXPECT_EQ(active, "SUBSYSTEM==\"hidraw\", KERNELS==\"????:0483:57AB.*\", TAG+=\"uaccess\"\n");
  EXPECT_EQ(OneDeviceRuleFileName(0x0483, 0x57ab), "70-corvel-0483-57AB.rules");
}

TEST_F(UdevRuleCommand, WithoutInstallPrintsTheRuleAndTheStepWritesNothing) {
  EXPECT_EQ(Run(false, ""), 0);
  EXPECT_NE(m_out.find(OneDeviceRuleText(0x0483, 0x57AB)), std::string::npos);
  EXPECT_NE(m_out.find("sudo corvel --udev-rule 0483 57AB --install"), std::string::npos) << m_out;
  EXPECT_FALSE(fs::exists(RulePath()));
}

TEST_F(UdevRuleCommand, InstallWritesOnlyAfterYes) {
  struct Row {
    const char* answer;
    bool installed;
  } rows[] = {
      {"y\n", true},     {"yes\n", true}, {"Y", true},     {"\n", false},  // the default is no
      {"", false},                                                         // end of input
      {"yess\n", false}, {"n\n", false},  {" y\n", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.answer));
    fs::remove(RulePath());
    EXPECT_EQ(Run(true, r.answer), r.installed ? 0 : 1);
    ASSERT_EQ(fs::exists(RulePath()), r.installed) << m_out << m_err;
    if (!r.installed) {
      EXPECT_NE(m_out.find("Nothing installed."), std::string::npos);
      continue;
    }
    std::ifstream file(RulePath());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), OneDeviceRuleText(0x0483, 0x57AB));
    EXPECT_EQ(fs::status(RulePath()).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read |
                                                        fs::perms::others_read);
    EXPECT_NE(m_out.find("udev has applied it"), std::string::npos) << m_out;
  }
}

TEST_F(UdevRuleCommand, UdevNotRunningOrFolderNotWritableIsSaid) {
  EXPECT_EQ(Run(true, "y\n", "false"), 0);  // installed; udevadm failed
  EXPECT_TRUE(fs::exists(RulePath()));
  EXPECT_NE(m_out.find("replug the device"), std::string::npos) << m_out;

  fs::remove_all(m_dir);  // a folder we cannot write to (root may write anywhere else)
  EXPECT_EQ(Run(true, "y\n"), 1);
  EXPECT_NE(m_err.find("sudo corvel --udev-rule 0483 57AB --install"), std::string::npos) << m_err;
  EXPECT_FALSE(fs::exists(RulePath()));
  fs::create_directories(m_dir);
}

// Written whole or not at all: on a full file system the earlier rule stays
// as it was, no scratch file is left beside it, and the failure is told.
TEST_F(UdevRuleCommand, InstallOnAFullFileSystemLeavesNothingHalfDone) {
  if (!corvel::testing::MountScratch(m_dir, 64, false)) GTEST_SKIP() << "no private mount";
  std::ofstream(RulePath()) << "# the administrator's earlier rule\n";
  corvel::testing::FillUp(m_dir);
  EXPECT_EQ(Run(true, "y\n"), 1);
  EXPECT_NE(m_err.find("(no space left on the file system); nothing was installed"),
            std::string::npos)
      << m_err;
  EXPECT_EQ(m_out.find("Installed"), std::string::npos) << m_out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"70-corvel-0483-57AB.rules", "filler"}));
  std::ifstream file(RulePath());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "# the administrator's earlier rule\n");
  corvel::testing::Unmount(m_dir);
}

}  // namespace
