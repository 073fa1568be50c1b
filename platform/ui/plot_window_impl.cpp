// The live plot on QCustomPlot: it paints straight with QPainter, a graph
// takes a whole sorted vector at once, and it zooms with a rubber band of its
// own; what it draws per frame is at most two points per pixel column.
#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/ui/plot_module.h"
#include "platform/ui/plot_series.h"

namespace corvel::ui {
namespace {

// fromUtf16 gets no length here, so the text ends at the first zero unit.
QString Q(const CString& s) { return QString::fromUtf16(s.GetString()); }

// The seconds are also the combo box's item data: the handler reads the width back from them, and
// SetWindowSeconds looks its value up among them. Entry 2, 10 seconds, is the one Build
// preselects, so the order matters.
constexpr struct {
  double seconds;
  const char16_t* text;
} kWindows[] = {{1, u"1 秒"},  {5, u"5 秒"},   {10, u"10 秒"}, {30, u"30 秒"},
                {60, u"1 分"}, {300, u"5 分"}, {600, u"10 分"}};

// Plot picks by field index modulo the eight entries, so field 9 gets entry 1 and fields eight
// apart share a colour.
const QColor kColors[] = {QColor(31, 119, 180),  QColor(214, 39, 40),  QColor(44, 160, 44),
                          QColor(148, 103, 189), QColor(255, 127, 14), QColor(23, 190, 207),
                          QColor(140, 86, 75),   QColor(227, 119, 194)};

}  // namespace

// One field on offer. A non-null series is what marks it as plotted. The graph and the axis belong
// to the plot, and their QPointers turn null when the plot is destroyed, so a Trace can outlive
// the window.
struct Trace {
  CString name, unit;
  std::unique_ptr<PlotSeries> series;  // while plotted
  QPointer<QCPGraph> graph;
  QPointer<QCPAxis> axis;
  // lo and hi count only while autoRange is off. Draw works out the automatic range afresh and
  // does not store it here.
  bool autoRange = true;
  double lo = 0, hi = 1;
};

// The state behind the window, which lives longer than the window itself: PlotWindowImpl owns it,
// while Qt owns the widgets and nulls these QPointers when they go. Samples go into the traces'
// series, Draw reduces them to columns for the graphs, and Csv and ValueText read the series
// directly.
struct PlotWidget {
  // Zero of the time axis. The series hold seconds counted from here, so it may move only when
  // they are emptied, as Create does.
  CPlotWindow::Clock::time_point start = CPlotWindow::Clock::now();
  std::vector<Trace> traces;
  double windowSeconds = 10;
  bool paused = false;
  // While running, Draw overwrites the span each frame; while paused it is the input that Draw
  // follows. Csv exports this span.
  double shown0 = 0, shown1 = 10;  // the span shown
  double pausedAt = 0;
  // Asks the frame timer for a redraw while paused; a running plot is redrawn at each tick anyway.
  bool dirty = true;
  long frames = 0;
  std::vector<PlotSeries::Column> columns;  // reused per frame

  QPointer<QWidget> window;
  QPointer<QCustomPlot> plot;
  QPointer<QListWidget> list;
  QPointer<QComboBox> span;
  QPointer<QPushButton> pause;
  QPointer<QCheckBox> autoBox;
  QPointer<QDoubleSpinBox> loBox, hiBox;
  QPointer<QLabel> cursor;
  QPointer<QTimer> frameTimer;

  double Seconds(CPlotWindow::Clock::time_point t) const {
    return std::chrono::duration<double>(t - start).count();
  }
  double Now() const { return Seconds(CPlotWindow::Clock::now()); }
  int Plotted() const {
    return static_cast<int>(std::count_if(traces.begin(), traces.end(),
                                          [](const Trace& t) { return t.series != nullptr; }));
  }

  void Build(QWidget* owner);
  void FillList();
  void ShowRangeOf(int row);
  void Plot(int field, bool on);
  void Draw();
  bool Save(const QString& path, const QByteArray& bytes) const;
  QByteArray Csv() const;
  QString ValueText(double t) const;
};

// Creates the widgets, then wires them to this object. The window is the context of the handlers
// that work on widgets, so they end with it. FillList comes last, once the list and the range
// boxes exist.
void PlotWidget::Build(QWidget* owner) {
  auto* w = new QWidget(owner, Qt::Window);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setWindowTitle(QString::fromUtf16(u"数据曲线"));
  w->resize(900, 520);
  window = w;

  auto* top = new QHBoxLayout;
  span = new QComboBox;
  for (const auto& row : kWindows) span->addItem(QString::fromUtf16(row.text), row.seconds);
  span->setCurrentIndex(2);
  pause = new QPushButton(QString::fromUtf16(u"暂停(&P)"));
  pause->setCheckable(true);
  auto* png = new QPushButton(QString::fromUtf16(u"导出图片(&I)..."));
  auto* csv = new QPushButton(QString::fromUtf16(u"导出数据(&E)..."));
  top->addWidget(new QLabel(QString::fromUtf16(u"时间窗口:")));
  top->addWidget(span);
  top->addWidget(pause);
  top->addStretch();
  top->addWidget(png);
  top->addWidget(csv);

  list = new QListWidget;
  list->setMaximumWidth(220);
  autoBox = new QCheckBox(QString::fromUtf16(u"自动范围(&A)"));
  loBox = new QDoubleSpinBox;
  hiBox = new QDoubleSpinBox;
  // The range and decimals are set before any value arrives: a spin box starts out as 0 to 99.99
  // with two decimals and would turn a limit of -5 into 0.
  for (QDoubleSpinBox* b : {loBox.data(), hiBox.data()}) {
    b->setRange(-1e12, 1e12);
    b->setDecimals(4);
  }
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel(QString::fromUtf16(u"字段（勾选以绘制）:")));
  side->addWidget(list, 1);
  side->addWidget(autoBox);
  auto* range = new QHBoxLayout;
  range->addWidget(new QLabel(QString::fromUtf16(u"最小")));
  range->addWidget(loBox);
  range->addWidget(new QLabel(QString::fromUtf16(u"最大")));
  range->addWidget(hiBox);
  side->addLayout(range);

  plot = new QCustomPlot;
  plot->setMinimumSize(400, 250);
  plot->xAxis->setLabel(QString::fromUtf16(u"时间 (s)"));
  // Hidden until Plot gives it to the first plotted field.
  plot->yAxis->setVisible(false);
  plot->setSelectionRectMode(QCP::srmNone);
  // Zoom and drag are limited to the time axis here but do nothing yet: the interactions are
  // switched on only while paused.
  plot->axisRect()->setRangeZoom(Qt::Horizontal);
  plot->axisRect()->setRangeDrag(Qt::Horizontal);
  plot->setNoAntialiasingOnDrag(true);
  cursor = new QLabel(QString::fromUtf16(u" "));

  auto* body = new QHBoxLayout;
  body->addLayout(side);
  auto* right = new QVBoxLayout;
  right->addWidget(plot, 1);
  right->addWidget(cursor);
  body->addLayout(right, 1);
  auto* all = new QVBoxLayout(w);
  all->addLayout(top);
  all->addLayout(body, 1);

  frameTimer = new QTimer(w);
  frameTimer->setInterval(1000 / CPlotWindow::kFramesPerSecond);
  QObject::connect(frameTimer, &QTimer::timeout, w, [this] {
    if (!paused || dirty) Draw();
  });
  // While paused, a new width leaves the shown span alone until a double click or a resume. Paused
  // at 42 s with 10 s, the plot shows 32 to 42; after choosing 5 s, a double click shows 37 to 42.
  QObject::connect(span, &QComboBox::currentIndexChanged, w, [this](int i) {
    windowSeconds = span->itemData(i).toDouble();
    dirty = true;
  });
  // A click and SetPaused both arrive here, so the button, the flag and the mouse modes change
  // together.
  QObject::connect(pause, &QPushButton::toggled, w, [this](bool on) {
    if (on == paused) return;
    paused = on;
    pause->setText(QString::fromUtf16(on ? u"继续(&P)" : u"暂停(&P)"));
    // Paused: the trace holds still, and a rubber band or the wheel zooms it.
    plot->setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone);
    plot->setInteractions(on ? QCP::Interactions(QCP::iRangeZoom | QCP::iRangeDrag)
                             : QCP::Interactions());
    // Freezes the span at this moment rather than at the last frame. Resuming needs no
    // counterpart, since the next Draw takes the span from the clock.
    if (on) {
      pausedAt = shown1 = Now();
      shown0 = shown1 - windowSeconds;
    }
    dirty = true;
  });
  QObject::connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), w,
                   [this](const QCPRange& r) {
                     // Takes over the span a zoom or drag has put on the axis. The next tick then
                     // draws it from the series again, so zooming in brings out detail that the
                     // old columns had merged.
                     if (!paused || (r.lower == shown0 && r.upper == shown1)) return;
                     shown0 = r.lower;
                     shown1 = r.upper;
                     dirty = true;
                   });
  QObject::connect(plot, &QCustomPlot::mouseMove, w, [this](QMouseEvent* e) {
    cursor->setText(ValueText(plot->xAxis->pixelToCoord(e->position().x())));
  });
  QObject::connect(plot, &QCustomPlot::mouseDoubleClick, w, [this](QMouseEvent*) {
    if (!paused) return;
    // Back to the span the pause froze, less what the zoom chose.
    shown0 = pausedAt - windowSeconds;
    shown1 = pausedAt;
    dirty = true;
  });
  QObject::connect(list, &QListWidget::itemChanged, w, [this](QListWidgetItem* item) {
    // itemChanged fires for other changes to an item too, so only a tick that disagrees with the
    // series switches the plot.
    const int row = list->row(item);
    const bool on = item->checkState() == Qt::Checked;
    if (on != (traces[row].series != nullptr)) Plot(row, on);
    if (on && traces[row].series == nullptr) item->setCheckState(Qt::Unchecked);  // over the limit
  });
  QObject::connect(list, &QListWidget::currentRowChanged, w, [this](int row) { ShowRangeOf(row); });
  // Writes all three widgets into the selected row's trace, whichever of them changed. That holds
  // only because ShowRangeOf has loaded them from the same row; with no selection the row is -1
  // and nothing is stored.
  auto rangeEdited = [this] {
    const int row = list->currentRow();
    if (row < 0 || row >= static_cast<int>(traces.size())) return;
    Trace& t = traces[row];
    t.autoRange = autoBox->isChecked();
    t.lo = loBox->value();
    t.hi = hiBox->value();
    loBox->setEnabled(!t.autoRange);
    hiBox->setEnabled(!t.autoRange);
    dirty = true;
  };
  QObject::connect(autoBox, &QCheckBox::toggled, w, rangeEdited);
  // editingFinished waits for Enter or loss of focus, so a half-typed number does not rescale the
  // axis.
  QObject::connect(loBox, &QDoubleSpinBox::editingFinished, w, rangeEdited);
  QObject::connect(hiBox, &QDoubleSpinBox::editingFinished, w, rangeEdited);
  QObject::connect(png, &QPushButton::clicked, w, [this] {
    const QString path = QFileDialog::getSaveFileName(window, QString::fromUtf16(u"导出图片"),
                                                      QString(), QStringLiteral("PNG (*.png)"));
    // The path is empty when the dialog was cancelled. The null byte array tells Save to write the
    // picture.
    if (!path.isEmpty() && !Save(path, {})) {
      QMessageBox::warning(window, window->windowTitle(), QString::fromUtf16(u"无法写入 ") + path);
    }
  });
  QObject::connect(csv, &QPushButton::clicked, w, [this] {
    const QString path = QFileDialog::getSaveFileName(window, QString::fromUtf16(u"导出数据"),
                                                      QString(), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty() && !Save(path, Csv())) {
      QMessageBox::warning(window, window->windowTitle(), QString::fromUtf16(u"无法写入 ") + path);
    }
  });
  // Samples are kept only while the window shows them.
  QObject::connect(w, &QObject::destroyed, [this] {
    // By now the child widgets and graphs are gone and their QPointers null, so only the series
    // are left to drop.
    for (Trace& t : traces) t.series.reset();
  });
  FillList();
  frameTimer->start();
}

void PlotWidget::FillList() {
  if (!list) return;
  // Clearing and ticking would otherwise run the item handler and plot or unplot fields. The row
  // change is silenced as well, which is why ShowRangeOf is called by hand at the end.
  const QSignalBlocker block(list);
  list->clear();
  for (const Trace& t : traces) {
    auto* item =
        new QListWidgetItem(t.unit.IsEmpty() ? Q(t.name) : Q(t.name) + " (" + Q(t.unit) + ")");
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(t.series ? Qt::Checked : Qt::Unchecked);
    list->addItem(item);
  }
  if (!traces.empty()) list->setCurrentRow(0);
  ShowRangeOf(list->currentRow());
}

void PlotWidget::ShowRangeOf(int row) {
  if (!autoBox) return;
  const bool valid = row >= 0 && row < static_cast<int>(traces.size());
  // Each setter below would otherwise run rangeEdited in the middle of loading: the check box
  // alone would store the previous row's limits, still in the spin boxes, into the new row's
  // trace.
  const QSignalBlocker a(autoBox), b(loBox), c(hiBox);
  autoBox->setEnabled(valid);
  const Trace* t = valid ? &traces[row] : nullptr;
  autoBox->setChecked(!t || t->autoRange);
  loBox->setValue(t ? t->lo : 0);
  hiBox->setValue(t ? t->hi : 1);
  loBox->setEnabled(t && !t->autoRange);
  hiBox->setEnabled(t && !t->autoRange);
}

// Switches one field on or off; callers make sure the index is valid. If the field is already in
// the wanted state, or the limit is reached, neither branch runs and only the list's tick is
// brought back in line.
void PlotWidget::Plot(int field, bool on) {
  Trace& t = traces[field];
  if (on && !t.series && Plotted() < CPlotWindow::kMaxPlotted) {
    t.series = std::make_unique<PlotSeries>();
    if (plot) {
      // Each field on a value axis of its own, so that each has its range.
      const int n = Plotted() - 1;
      // The new series is already counted, so n is the number of other plotted fields. The plot's
      // own yAxis goes to a field only when no other is plotted, so two fields cannot end up
      // sharing it.
      t.axis = n == 0 ? plot->yAxis : plot->axisRect()->addAxis(QCPAxis::atLeft);
      t.axis->setVisible(true);
      const QColor color = kColors[field % std::size(kColors)];
      t.axis->setLabel(t.unit.IsEmpty() ? Q(t.name) : Q(t.name) + " (" + Q(t.unit) + ")");
      t.axis->setLabelColor(color);
      t.graph = plot->addGraph(plot->xAxis, t.axis);
      t.graph->setPen(QPen(color));
      t.graph->setName(Q(t.name));
      t.graph->setAdaptiveSampling(false);  // the columns are already one per pixel
    }
  } else if (!on && t.series) {
    t.series.reset();
    if (plot) {
      // The graph goes before the axis it is drawn against. yAxis is only hidden, because the next
      // field plotted alone takes it again.
      if (t.graph) plot->removeGraph(t.graph);
      if (t.axis && t.axis != plot->yAxis) {
        plot->axisRect()->removeAxis(t.axis);
      } else if (t.axis) {
        t.axis->setVisible(false);
      }
    }
    t.graph = nullptr;
    t.axis = nullptr;
  }
  if (list && field < list->count()) {
    // Blocked so that setting the tick does not call back into Plot. This also unticks a field
    // refused for the limit.
    const QSignalBlocker block(list);
    list->item(field)->setCheckState(t.series ? Qt::Checked : Qt::Unchecked);
  }
  dirty = true;
}

// Draws one frame: settles the span, reduces each plotted series to one column per pixel, hands
// the points to the graphs and repaints. The timer and Redraw both come here.
void PlotWidget::Draw() {
  if (!plot) return;
  double t1 = paused ? shown1 : Now();
  double t0 = paused ? shown0 : t1 - windowSeconds;
  if (!paused) {
    shown0 = t0;
    shown1 = t1;
  }
  {
    // Keeps the span set here from being taken for a zoom by the user.
    const QSignalBlocker block(plot->xAxis);
    plot->xAxis->setRange(t0, t1);
  }
  // At least one column, since a plot not laid out yet may have no width and the next line divides
  // by it.
  const int width = std::max(1, plot->axisRect()->width());
  const double colWidth = (t1 - t0) / width;
  QVector<double> keys, values;
  for (Trace& t : traces) {
    if (!t.series || !t.graph) continue;
    t.series->Columns(t0, t1, width, &columns);
    keys.clear();
    values.clear();
    // Starts reversed, so the first value replaces both limits. If no column holds a sample, lo
    // stays above hi and the axis keeps its last range.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int c = 0; c < width; ++c) {
      const PlotSeries::Column& col = columns[static_cast<std::size_t>(c)];
      // Middle of the column: 10 s over 500 pixels gives 0.02 s each, so column 0 sits at t0 +
      // 0.01.
      const double x = t0 + (c + 0.5) * colWidth;
      if (col.count != 0) {
        keys.push_back(x);
        values.push_back(col.min);
        // Lowest and highest at the same x draw a vertical stroke, so a spike shorter than a pixel
        // still shows. A column with a single value needs one point.
        if (col.max != col.min) {
          keys.push_back(x);
          values.push_back(col.max);
        }
        lo = std::min(lo, col.min);
        hi = std::max(hi, col.max);
      }
      // A NaN value breaks the graph's line. It follows the column's own points, so the line ends
      // there instead of running on to the next sample.
      if (col.gap) {
        keys.push_back(x);
        values.push_back(std::numeric_limits<double>::quiet_NaN());
      }
    }
    // true promises sorted keys, which holds because x never falls as c rises; the graph then
    // skips its own sort.
    t.graph->setData(keys, values, true);
    if (!t.autoRange) {
      t.axis->setRange(t.lo, t.hi);
    } else if (lo <= hi) {
      // Five percent of room on both sides: 10 to 30 becomes 9 to 31. A flat line has no height to
      // scale, so its own size is used: 200 gives 190 to 210, and 0 gives -1 to 1 through the
      // minimum pad of 1.
      const double pad = lo == hi ? std::max(1.0, std::fabs(lo) * 0.05) : (hi - lo) * 0.05;
      t.axis->setRange(lo - pad, hi + pad);
    }
  }
  plot->replot(QCustomPlot::rpImmediateRefresh);
  ++frames;
  dirty = false;
}

// Writes the bytes, or the plot's picture when bytes is null; Csv's result is never null, as it
// has at least a heading. QSaveFile replaces the target only on commit, so a failure leaves an
// existing file as it was.
bool PlotWidget::Save(const QString& path, const QByteArray& bytes) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  bool ok = true;
  if (bytes.isNull()) {
    // With no window there is no plot, and the save fails.
    ok = plot && plot->toPixmap().save(&file, "PNG");
  } else {
    ok = file.write(bytes) == bytes.size();
  }
  if (!ok) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QByteArray PlotWidget::Csv() const {
  // One row per arrival time; fields of one report share it.
  struct Entry {
    double t;
    std::size_t column;
    double v;
  };
  std::vector<Entry> all;
  QByteArray out = "time_s";
  std::size_t columnCount = 0;
  for (const Trace& t : traces) {
    if (!t.series) continue;
    QString head = Q(t.name);
    if (!t.unit.IsEmpty()) head += " (" + Q(t.unit) + ")";
    // Headings are quoted, so a quote inside one is doubled, as CSV wants.
    head.replace('"', "\"\"");
    out += ",\"" + head.toUtf8() + "\"";
    // The lambda reads columnCount by reference, so the increment has to wait until this series is
    // done.
    t.series->ForEachRaw(shown0, shown1, [&](double at, double v) {
      all.push_back({at, columnCount, v});
    });
    ++columnCount;
  }
  out += "\n";
  // Stable, so if one field has several samples at the same time, the last one collected fills the
  // cell.
  std::stable_sort(all.begin(), all.end(),
                   [](const Entry& a, const Entry& b) { return a.t < b.t; });
  std::vector<QByteArray> row(columnCount);
  for (std::size_t i = 0; i < all.size();) {
    std::fill(row.begin(), row.end(), QByteArray());
    const double at = all[i].t;
    // Exact comparison works because samples added with the same time point go through the same
    // conversion in Seconds.
    for (; i < all.size() && all[i].t == at; ++i) {
      char buf[32];
      // Gives the shortest text that reads back as the same double, with a decimal point in any
      // locale; at most 24 characters, so buf is large enough.
      const auto end = std::to_chars(buf, buf + sizeof buf, all[i].v).ptr;
      row[all[i].column] = QByteArray(buf, static_cast<int>(end - buf));
    }
    out += QByteArray::number(at, 'f', 6);
    for (const QByteArray& cell : row) out += "," + cell;
    out += "\n";
  }
  return out;
}

QString PlotWidget::ValueText(double t) const {
  QString text = QString::fromUtf16(u"t = ") + QString::number(t, 'f', 3) + " s";
  for (const Trace& tr : traces) {
    double at = 0, v = 0;
    // Fields that are not plotted, or have no sample to offer for t, are left out of the text.
    if (!tr.series || !tr.series->Nearest(t, &at, &v)) continue;
    text += "    " + Q(tr.name) + " = " + QString::number(v, 'g', 6);
    if (!tr.unit.IsEmpty()) text += " " + Q(tr.unit);
  }
  return text;
}

namespace {

// Checks field indexes and forwards to PlotWidget, so callers may pass any index. Most calls only
// change state and set dirty; the next frame shows the result.
class PlotWindowImpl final : public IPlotWindow {
 public:
  using Clock = CPlotWindow::Clock;
  PlotWindowImpl() : m_p(std::make_unique<PlotWidget>()) {}
  // The window has to go while m_p is still alive, because its destroyed handler reaches into the
  // traces.
  ~PlotWindowImpl() override { PlotWindowImpl::Close(); }
  BOOL Create(QWidget* owner) override;
  BOOL IsOpen() const override;
  void Close() override;
  void SetFields(const std::vector<PlotFieldChoice>& fields) override;
  BOOL IsPlotted(int field) const override;
  BOOL AnyPlotted() const override;
  void SetPlotted(int field, BOOL bPlot) override;
  void AddSample(int field, Clock::time_point t, double value) override;
  void AddGap(Clock::time_point t) override;
  void SetWindowSeconds(double seconds) override;
  double GetWindowSeconds() const override;
  void SetPaused(BOOL bPaused) override;
  BOOL IsPaused() const override;
  void SetRange(int field, BOOL bAuto, double lo, double hi) override;
  void ZoomTo(double t0, double t1) override;
  void GetShownRange(double* t0, double* t1) const override;
  void Redraw() override;
  long FramesDrawn() const override;
  BOOL SavePng(const CString& path) const override;
  BOOL SaveCsv(const CString& path) const override;
  const PlotSeries* Series(int field) const override;
  CString ValueTextAt(double t) const override;

 private:
  std::unique_ptr<PlotWidget> m_p;
};

}  // namespace

BOOL PlotWindowImpl::Create(QWidget* owner) {
  // An open window is brought forward with its samples intact, and owner is not looked at.
  if (m_p->window) {
    m_p->window->raise();
    m_p->window->activateWindow();
    return TRUE;
  }
  if (owner == nullptr) return FALSE;
  // A fresh window starts with a fresh time line.
  for (Trace& t : m_p->traces) {
    t.series.reset();
    t.graph = nullptr;
    t.axis = nullptr;
  }
  // The series were emptied first, since their times count from the old start. paused is cleared
  // because the new pause button begins unchecked.
  m_p->start = Clock::now();
  m_p->paused = false;
  m_p->Build(owner);
  m_p->window->show();
  return TRUE;
}

BOOL PlotWindowImpl::IsOpen() const { return m_p->window != nullptr; }

void PlotWindowImpl::Close() {
  // Deleted directly rather than closed, so IsOpen is already false on return. The loop below
  // covers series plotted while no window was open.
  if (m_p->window) delete m_p->window.data();
  for (Trace& t : m_p->traces) t.series.reset();
}

// Matches fields by name and unit, so samples, graph and range survive a new order. From A, B to
// B, C: B moves to row 0 with its samples, A leaves the plot and C starts unplotted.
void PlotWindowImpl::SetFields(const std::vector<PlotFieldChoice>& fields) {
  std::vector<Trace> next(fields.size());
  std::vector<bool> kept(m_p->traces.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    next[i].name = fields[i].name;
    next[i].unit = fields[i].unit;
    for (std::size_t k = 0; k < m_p->traces.size(); ++k) {
      // kept is tested first: a trace already moved from must not match again, and duplicate
      // fields pair up one to one.
      if (!kept[k] && m_p->traces[k].name == fields[i].name &&
          m_p->traces[k].unit == fields[i].unit) {
        next[i] = std::move(m_p->traces[k]);
        kept[k] = true;
        break;
      }
    }
  }
  // Traces no longer offered leave the plot.
  for (std::size_t k = 0; k < m_p->traces.size(); ++k) {
    // Done before the swap, as Plot looks its index up in the old traces. FillList rebuilds the
    // rows afterwards.
    if (!kept[k] && m_p->traces[k].series) m_p->Plot(static_cast<int>(k), false);
  }
  m_p->traces = std::move(next);
  m_p->FillList();
  m_p->dirty = true;
}

BOOL PlotWindowImpl::IsPlotted(int field) const {
  return field >= 0 && field < static_cast<int>(m_p->traces.size()) &&
         m_p->traces[static_cast<std::size_t>(field)].series != nullptr;
}

BOOL PlotWindowImpl::AnyPlotted() const { return m_p->Plotted() != 0; }

// A field over the limit stays off without notice; IsPlotted tells.
void PlotWindowImpl::SetPlotted(int field, BOOL bPlot) {
  if (field < 0 || field >= static_cast<int>(m_p->traces.size())) return;
  m_p->Plot(field, bPlot != FALSE);
}

void PlotWindowImpl::AddSample(int field, Clock::time_point t, double value) {
  // Samples of fields not plotted are dropped, so a field switched on later starts empty.
  if (!IsPlotted(field)) return;
  m_p->traces[static_cast<std::size_t>(field)].series->Add(m_p->Seconds(t), value);
  m_p->dirty = true;
}

void PlotWindowImpl::AddGap(Clock::time_point t) {
  // Breaks the line of every plotted field at t.
  for (Trace& tr : m_p->traces) {
    if (tr.series) tr.series->AddGap(m_p->Seconds(t));
  }
  m_p->dirty = true;
}

void PlotWindowImpl::SetWindowSeconds(double seconds) {
  m_p->windowSeconds = std::clamp(seconds, 1.0, PlotSeries::kWidestSeconds);
  if (m_p->span) {
    const QSignalBlocker block(m_p->span);
    // Only an exact match moves the selection: 60 finds entry 4, while 45 finds none and is still
    // used as the width.
    const int i = m_p->span->findData(m_p->windowSeconds);
    if (i >= 0) m_p->span->setCurrentIndex(i);
  }
  m_p->dirty = true;
}

double PlotWindowImpl::GetWindowSeconds() const { return m_p->windowSeconds; }

void PlotWindowImpl::SetPaused(BOOL bPaused) {
  // Goes through the button so that its toggled handler does the work; without a window the call
  // has no effect.
  if (m_p->pause) m_p->pause->setChecked(bPaused != FALSE);
}

BOOL PlotWindowImpl::IsPaused() const { return m_p->paused; }

void PlotWindowImpl::SetRange(int field, BOOL bAuto, double lo, double hi) {
  if (field < 0 || field >= static_cast<int>(m_p->traces.size())) return;
  Trace& t = m_p->traces[static_cast<std::size_t>(field)];
  t.autoRange = bAuto != FALSE;
  t.lo = lo;
  t.hi = hi;
  // Reloads the selected row, which need not be the field that was changed.
  if (m_p->list) m_p->ShowRangeOf(m_p->list->currentRow());
  m_p->dirty = true;
}

void PlotWindowImpl::ZoomTo(double t0, double t1) {
  // Written this way, the test also turns away NaN, besides an empty or reversed span. A running
  // plot would overwrite the span at its next frame.
  if (!m_p->paused || !(t1 > t0)) return;
  m_p->shown0 = t0;
  m_p->shown1 = t1;
  m_p->dirty = true;
}

void PlotWindowImpl::GetShownRange(double* t0, double* t1) const {
  // What the time axis shows, once a frame has been drawn.
  const bool drawn = m_p->plot && m_p->frames != 0;
  *t0 = drawn ? m_p->plot->xAxis->range().lower : m_p->shown0;
  *t1 = drawn ? m_p->plot->xAxis->range().upper : m_p->shown1;
}

void PlotWindowImpl::Redraw() { m_p->Draw(); }

long PlotWindowImpl::FramesDrawn() const { return m_p->frames; }

BOOL PlotWindowImpl::SavePng(const CString& path) const { return m_p->Save(Q(path), {}); }

BOOL PlotWindowImpl::SaveCsv(const CString& path) const { return m_p->Save(Q(path), m_p->Csv()); }

// The pointer is borrowed: it ends when the field is unplotted or no longer offered, or the window
// closes. SetFields moves a kept trace without changing the address.
const PlotSeries* PlotWindowImpl::Series(int field) const {
  return IsPlotted(field) ? m_p->traces[static_cast<std::size_t>(field)].series.get() : nullptr;
}

CString PlotWindowImpl::ValueTextAt(double t) const {
  const QString s = m_p->ValueText(t);
  // The length is passed along, and the cast only changes the name of the 16-bit unit type.
  return CString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()));
}

// The caller owns the object; deleting it closes the window.
IPlotWindow* NewPlotWindow() { return new PlotWindowImpl; }

}  // namespace corvel::ui
