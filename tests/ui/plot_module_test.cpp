// The dialog as the program runs it: the plot window and its plotting
// library are the plot module's, loaded when the plot is first opened, so
// the dialog starts without them. This binary links the dialog's code as
// the dialog module does and sits beside the plot module in the build tree.
#include <QFile>

#include "app/plot_loader.h"
#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

// The files this process maps whose name contains part, in any case.
QStringList Mapped(const char* part) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(no /proc/self/maps)")};
  QStringList hits;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    if (line.toLower().contains(QByteArray(part).toLower()))
      hits << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
  }
  hits.removeDuplicates();
  return hits;
}

TEST_F(ExchangeTest, TheDialogStartsWithoutThePlottingLibraryAndLoadsItWithThePlot) {
  corvel::ui::SetPlotWindowFactory(&LoadPlotWindow);
  Run([&](CCorvelDlg& dlg) {
    ASSERT_FALSE(Mapped("Qt6Widgets").isEmpty());  // the check sees libraries
    EXPECT_EQ(Mapped("qcustomplot"), QStringList());
    EXPECT_EQ(Mapped("Qt6PrintSupport"), QStringList());
    dlg.SendMessage(WM_SYSCOMMAND, IDM_PLOT_WINDOW, 0);
    EXPECT_TRUE(dlg.m_plotWindow.IsOpen());
    EXPECT_FALSE(Mapped("corvel-plot.so").isEmpty());
    EXPECT_FALSE(Mapped("qcustomplot").isEmpty());
    dlg.m_plotWindow.Close();
    dlg.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(m_boxes.Texts(), std::vector<CString>());
}

}  // namespace
}  // namespace exchange_test
