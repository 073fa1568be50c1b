// main() of the Qt test binaries: one QApplication on the offscreen
// platform (also while CTest lists the tests, when no environment is set),
// set up as the program's AfxWinMain sets it up.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/internal/app_setup.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
