// The start-up yardstick: a minimal Qt 6 Widgets program with the main
// dialog's controls, style and font, built by hand; no code of the product.
// startup_bench starts it beside the shipped program.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>

// The main dialog's controls, placed as its template places them (dialog
// units at this font: 1.75 px across and down, its average character being
// 7 px wide and 14 px high).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(style);
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(12);
  app.setFont(font);
  QDialog dlg;
  dlg.setWindowTitle(QStringLiteral("HID调试助手(Velnor电子)"));
  auto at = [](QWidget* w, int x, int y, int cx, int cy) {
    w->setGeometry(x * 7 / 4, y * 7 / 4, cx * 7 / 4, cy * 7 / 4);
  };
  dlg.resize(331 * 7 / 4, 233 * 7 / 4);
  at(new QGroupBox(&dlg), 7, 7, 317, 29);
  at(new QGroupBox(&dlg), 7, 34, 317, 22);
  at(new QGroupBox(&dlg), 7, 194, 317, 32);
  const char* labels[] = {"UID:", "PID:", "PVN:", "数据接收区", "数据发送区"};
  const int labelAt[][2] = {{14, 18}, {72, 18}, {130, 19}, {147, 60}, {147, 166}};
  for (int i = 0; i < 5; ++i)
    at(new QLabel(QString::fromUtf8(labels[i]), &dlg), labelAt[i][0], labelAt[i][1], 35, 15);
  const char* ids[] = {"0483", "5750", "0200"};
  const int idAt[] = {33, 91, 149};
  for (int i = 0; i < 3; ++i)
    at(new QLineEdit(QString::fromUtf8(ids[i]), &dlg), idAt[i], 15, 36, 15);
  auto* receive = new QPlainTextEdit(&dlg);
  receive->setReadOnly(true);
  // Its template gives it a vertical scroll bar, shown also when empty.
  receive->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  at(receive, 7, 70, 317, 88);
  at(new QLineEdit(&dlg), 7, 177, 317, 17);
  auto* hexReceive = new QCheckBox(QStringLiteral("16进制接收"), &dlg);
  hexReceive->setChecked(true);
  at(hexReceive, 20, 206, 51, 10);
  auto* hexSend = new QCheckBox(QStringLiteral("16进制发送"), &dlg);
  hexSend->setChecked(true);
  at(hexSend, 73, 206, 51, 10);
  const char* buttons[] = {"打开设备", "关闭设备", "清空接收区", "发送数据", "退出"};
  const int buttonAt[][2] = {{197, 15}, {257, 15}, {129, 204}, {193, 204}, {257, 204}};
  for (int i = 0; i < 5; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(buttons[i]), &dlg);
    b->setEnabled(i != 1 && i != 3);
    at(b, buttonAt[i][0], buttonAt[i][1], 50, 14);
  }
  dlg.show();
  return app.exec();
}
