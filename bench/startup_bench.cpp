// Start-up: the CPU a process spends from its start to the end of the first
// paint of its dialog, for the shipped program (the framework's AfxWinMain
// running the application object) and for a minimal Qt 6 Widgets dialog
// built by hand with the same controls, style and font. Both are this binary,
// started afresh each time and interleaved; prints the medians and the ratio.
//
//   startup_bench [repetitions, default 21]
// Runs on QT_QPA_PLATFORM as set, offscreen when unset.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/first_paint_watch.h"
#include "platform/ui/cwinapp.h"

namespace {

using Clock = std::chrono::steady_clock;

// The main dialog's controls, placed as its template places them (dialog
// units at this font: about 1.75 px across, 1.6 px down).
int MinimalDialog(int argc, char** argv) {
  QApplication app(argc, argv);
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(style);
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(12);
  app.setFont(font);
  QDialog dlg;
  dlg.setWindowTitle(QStringLiteral("HID调试助手(Velnor电子)"));
  auto at = [](QWidget* w, int x, int y, int cx, int cy) {
    w->setGeometry(x * 7 / 4, y * 8 / 5, cx * 7 / 4, cy * 8 / 5);
  };
  dlg.resize(331 * 7 / 4, 233 * 8 / 5);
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

struct Sample {
  double cpuMs = 0;
  double wallMs = 0;
};

// Starts a child of the given kind and reads its report: this binary, or
// with "program" the shipped corvel (its dialog loaded as a module), the
// watch preloaded into it.
bool RunChild(const char* self, const char* kind, Sample* out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    setenv("CORVEL_STARTUP_CHILD", kind, 1);
    if (std::strcmp(kind, "program") == 0) {
      setenv("LD_PRELOAD", CORVEL_FIRST_PAINT_WATCH, 1);
      execl(CORVEL_PROGRAM, CORVEL_PROGRAM, nullptr);
    }
    execl(self, self, nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  char line[128] = {};
  std::size_t got = 0;
  for (ssize_t n;
       got < sizeof line - 1 && (n = read(pipeFds[0], line + got, sizeof line - 1 - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double cpu = 0;
  long long stamp = 0;
  if (std::sscanf(line, "%lf %lld", &cpu, &stamp) != 2) return false;
  out->cpuMs = cpu;
  out->wallMs =
      std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(stamp)) - start)
          .count();
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* kind = std::getenv("CORVEL_STARTUP_CHILD")) {
    if (std::strcmp(kind, "minimal") == 0) return MinimalDialog(argc, argv);
    return AfxWinMain(argc, argv);  // the shipped start-up: theApp and its dialog
  }
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    static char dir[] = "/tmp/corvel-startup-XXXXXX";
    if (mkdtemp(dir)) setenv("XDG_RUNTIME_DIR", dir, 1);
  }
  std::vector<double> cpu[3], wall[3];
  const char* kinds[3] = {"corvel", "minimal", "program"};
  for (int i = 0; i < reps; ++i) {
    for (int k = 0; k < 3; ++k) {
      Sample s;
      if (!RunChild("/proc/self/exe", kinds[k], &s)) {
        std::fprintf(stderr, "startup_bench: the %s child did not report its first paint\n",
                     kinds[k]);
        return 1;
      }
      cpu[k].push_back(s.cpuMs);
      wall[k].push_back(s.wallMs);
    }
  }
  std::printf("start-up to the end of the first paint, %s, median of %d interleaved runs\n",
              std::getenv("QT_QPA_PLATFORM"), reps);
  std::printf("  %-38s CPU %6.1f ms   wall %6.1f ms\n", "corvel (the shipped dialog)",
              Median(cpu[0]), Median(wall[0]));
  std::printf("  %-38s CPU %6.1f ms   wall %6.1f ms\n", "minimal Qt dialog, same controls",
              Median(cpu[1]), Median(wall[1]));
  std::printf("  ratio corvel / minimal: CPU %.2fx (goal <= 1.10x), wall %.2fx\n",
              Median(cpu[0]) / Median(cpu[1]), Median(wall[0]) / Median(wall[1]));
  // The same dialog started as users start it: the program, which loads the
  // dialog's module (and the GUI libraries, here preloaded with the watch).
  std::printf("  %-38s CPU %6.1f ms   wall %6.1f ms\n", "corvel program, dialog as a module",
              Median(cpu[2]), Median(wall[2]));
  std::printf("  the module's cost: CPU %+.1f%%, wall %+.1f%% of the linked dialog (goal <= 2%%)\n",
              100 * (Median(cpu[2]) / Median(cpu[0]) - 1),
              100 * (Median(wall[2]) / Median(wall[0]) - 1));
  return 0;
}
