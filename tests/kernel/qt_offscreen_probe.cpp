// Checks that the guest can run a Qt Widgets program on the offscreen
// platform, as the dialog's end-to-end case will, and prints how long Qt
// takes to start there. Fails when the widget cannot be shown or no font
// with Chinese glyphs is found.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <cstdio>

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  QApplication app(argc, argv);
  const double appS = clock.nsecsElapsed() / 1e9;
  QPlainTextEdit edit;
  edit.setPlainText(QStringLiteral("[1] ----->00 11 22 33 44 55 66 77\n设备打开成功"));
  edit.resize(400, 200);
  edit.show();
  QApplication::processEvents();
  const QImage shot = edit.grab().toImage();
  const double shownS = clock.nsecsElapsed() / 1e9;
  const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  std::printf(
      "Qt offscreen start-up: QApplication %.2f s, widget shown and painted %.2f s; "
      "platform %s, %lld Simplified Chinese font families (%s)\n",
      appS, shownS, qPrintable(QApplication::platformName()),
      static_cast<long long>(chinese.size()), qPrintable(chinese.join(QStringLiteral(", "))));
  if (shot.isNull() || !edit.isVisible()) return 1;
  return chinese.isEmpty() ? 1 : 0;
}
