/*
 * Creates the Qt widgets and window records of a dialog from its template, and takes them down
 * again. BuildDialog inserts the dialog's record first, because the font, base units and handle
 * stored in it are used to size the window and to place and connect its controls. Each control
 * then gets a widget, a record with its own handle, a position, and either a notification
 * connection or background treatment. DestroyDialog undoes this by handle: it detaches the
 * attached objects, removes the records and deletes the widget tree.
 */
#include "platform/ui/internal/dialog_builder.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/dialog_widget.h"
#include "platform/ui/internal/list_view.h"
#include "platform/ui/internal/ui_queue.h"
#include "platform/ui/internal/window_proc.h"
#include "platform/ui/internal/wrap_layout.h"

namespace corvel::ui {
namespace {

// One line that ends in an ellipsis when it is too wide; text() stays the
// whole text, so readers of the window text and the tooltip see all of it.
class EllipsisLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // The text is shortened on each paint for the width of that moment, so the stored text never
  // changes.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect r = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(r, int(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
  }
};

// A null widget means the template's class has no control here; AddControls skips such an item,
// and it gets no record or handle.
struct Built {
  QWidget* widget;
  WindowKind kind;
};

// Every widget is made with the dialog as its parent, so deleting the dialog deletes it too. The
// kind returned must match the widget's real class, since ConnectNotification picks its
// static_cast by kind.
Built MakeControl(const DialogItemTemplate& item, QWidget* parent) {
  const QString caption = ToQString(item.caption);
  switch (item.wndClass) {
    case ControlClass::Button:
      switch (item.dwStyle & BS_TYPEMASK) {
        case BS_GROUPBOX:
          return {new QGroupBox(caption, parent), WindowKind::GroupBox};
        case BS_AUTOCHECKBOX:
          return {new QCheckBox(caption, parent), WindowKind::CheckBox};
        // Takes all remaining button types, BS_DEFPUSHBUTTON included; AddControls records the
        // default button's ID separately.
        default: {
          auto* b = new QPushButton(caption, parent);
          // Enter is the dialog's business (DialogWidget), never Qt's.
          b->setAutoDefault(false);
          b->setDefault(false);
          return {b, WindowKind::PushButton};
        }
      }
    case ControlClass::Edit:
      if (item.dwStyle & ES_MULTILINE) {
        auto* e = new QPlainTextEdit(parent);
        auto* doc = new QTextDocument(e);
        // The layout must be in place before setDocument, because QPlainTextEdit refuses a
        // document whose layout is not a QPlainTextDocumentLayout.
        doc->setDocumentLayout(new WrapLayout(doc, e));
        e->setDocument(doc);
        e->setReadOnly(item.dwStyle & ES_READONLY);
        e->setUndoRedoEnabled(false);
        e->setVerticalScrollBarPolicy(item.dwStyle & WS_VSCROLL ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
        // Either style turns wrapping off, but only WS_HSCROLL shows a bar: with ES_AUTOHSCROLL
        // alone, long lines run past the edge and scroll with the caret.
        bool hscroll = item.dwStyle & (WS_HSCROLL | ES_AUTOHSCROLL);
        e->setHorizontalScrollBarPolicy(item.dwStyle & WS_HSCROLL ? Qt::ScrollBarAlwaysOn
                                                                  : Qt::ScrollBarAlwaysOff);
        e->setLineWrapMode(hscroll ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        e->setFrameShape(item.dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
        return {e, WindowKind::MultiLineEdit};
      } else {
        auto* e = new QLineEdit(caption, parent);
        e->setFrame(item.dwStyle & WS_BORDER);
        e->setReadOnly(item.dwStyle & ES_READONLY);
        return {e, WindowKind::Edit};
      }
    case ControlClass::Static:
      if ((item.dwStyle & SS_TYPEMASK) == SS_ICON) {
        auto* l = new QLabel(parent);
        // LoadIcon needs the application object; when no icon results, the label is still created,
        // just without a picture.
        if (auto* icon =
                IconFromHandle(AfxGetApp() ? AfxGetApp()->LoadIcon(item.nIconID) : nullptr))
          l->setPixmap(icon->icon.pixmap(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return {l, WindowKind::Icon};
      } else if ((item.dwStyle & SS_TYPEMASK) == SS_LEFTNOWORDWRAP) {
        QLabel* l = (item.dwStyle & SS_ENDELLIPSIS) ? new EllipsisLabel(caption, parent)
                                                    : new QLabel(caption, parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return {l, WindowKind::Label};
      } else {
        auto* l = new QLabel(caption, parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(true);
        return {l, WindowKind::Label};
      }
    case ControlClass::ListView:
      return {MakeListView(item, parent), WindowKind::ListView};
  }
  return {nullptr, WindowKind::Label};
}

}  // namespace

// Half the divisor is added before the truncating division, or subtracted for a negative product,
// so halves round away from zero: 10 * 96 / 72 gives (960 + 36) / 72 = 13, and -7 * 1 / 2 gives
// (-7 - 1) / 2 = -4. The product is formed in 64 bits so that it cannot overflow. c must be
// positive.
int MulDiv(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

QFont DialogFont(const DialogTemplate& t) {
  QString face = ToQString(t.faceName);
  if (face == ToQString(kShellDlgFace) || face == QStringLiteral("MS Shell Dlg 2"))
    face = ToQString(kShellDlgSubstitute);
  QFont font(face);
  font.setPixelSize(MulDiv(t.wPointSize, 96, 72));
  return font;
}

void DialogBaseUnits(const QFont& font, int& baseX, int& baseY) {
  QFontMetrics fm(font);
  int extent =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Dividing by 26 and then halving with 1 added rounds the 52-letter average: an extent of 338
  // gives (13 + 1) / 2 = 7 for an average of 6.5.
  baseX = (extent / 26 + 1) / 2;
  baseY = fm.height();
}

// A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY: with baseX 6, 50
// units become (300 + 2) / 4 = 75 pixels.
RECT MapDialogUnits(const RECT& du, int baseX, int baseY) {
  return RECT{MulDiv(du.left, baseX, 4), MulDiv(du.top, baseY, 8), MulDiv(du.right, baseX, 4),
              MulDiv(du.bottom, baseY, 8)};
}

namespace {

Qt::WindowFlags DialogFlags(const DialogTemplate& t) {
  Qt::WindowFlags flags = (t.dwExStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
  // CustomizeWindowHint drops Qt's default title bar buttons, so the close and minimise buttons
  // appear only when the template's styles ask for them.
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (t.dwStyle & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t.dwStyle & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

// The dialog's record, in the table, and its handle given to both objects.
std::shared_ptr<WindowRecord> InsertDialog(const DialogTemplate& t, CWnd* pDlg, DialogWidget* dlg) {
  auto rec = std::make_shared<WindowRecord>();
  rec->kind = WindowKind::Dialog;
  rec->dwStyle = t.dwStyle;
  rec->widget = dlg;
  rec->pWnd = pDlg;
  // Only the address is kept, so the template must outlive the dialog.
  rec->pTemplate = &t;
  rec->font = DialogFont(t);
  DialogBaseUnits(rec->font, rec->baseUnitX, rec->baseUnitY);
  HWND hDlg = InsertWindow(rec);
  dlg->m_hWnd = hDlg;
  pDlg->m_hWnd = hDlg;
  return rec;
}

void SetUpDialogWidget(DialogWidget* dlg, const DialogTemplate& t, const WindowRecord& rec) {
  dlg->setFont(rec.font);
  dlg->setWindowTitle(ToQString(t.caption));
  // The size cannot change afterwards, which is why controls are placed once and need no layout.
  dlg->setFixedSize(MulDiv(t.cx, rec.baseUnitX, 4), MulDiv(t.cy, rec.baseUnitY, 8));
  dlg->setWindowModality(Qt::ApplicationModal);
}

HWND InsertControl(WindowRecord& dlgRec, const DialogItemTemplate& item, const Built& b) {
  auto child = std::make_shared<WindowRecord>();
  child->kind = b.kind;
  child->nID = item.nID;
  child->dwStyle = item.dwStyle;
  child->hParent = dlgRec.hWnd;
  child->widget = b.widget;
  HWND hChild = InsertWindow(child);
  // Kept in template order; handle lookups by widget and DestroyDialog walk this list, so a
  // control left out of it would get no keys and would not be removed.
  dlgRec.children.push_back(hChild);
  return hChild;
}

void PlaceControl(QWidget* w, const DialogItemTemplate& item, const WindowRecord& dlgRec,
                  DialogWidget* dlg) {
  w->setFont(dlgRec.font);
  // Both edges are rounded and the width is their difference, so controls that touch in the
  // template also touch in pixels. With baseX 7, x 1 and cx 2 the edges are 2 and 5, width 3,
  // whereas cx converted alone would give 4.
  RECT px = MapDialogUnits(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy},
                           dlgRec.baseUnitX, dlgRec.baseUnitY);
  w->setGeometry(px.left, px.top, px.right - px.left, px.bottom - px.top);
  // Lets DialogWidget::eventFilter see the control's keys and menu requests before the control
  // does.
  w->installEventFilter(dlg);
  // A scroll area's right clicks land on its viewport, not on it.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->installEventFilter(dlg);
}

// Makes the control's Qt signal send its WM_COMMAND (a list view: WM_NOTIFY)
// notification to the dialog; false for labels, group boxes and icons,
// which notify nothing.
bool ConnectNotification(const Built& b, HWND hDlg, HWND hChild, int id) {
  // The inner lambda copies handles rather than record pointers, so the signal goes through the
  // window table when it fires. The widget is the connection's context object, which ends the
  // connection when the widget is deleted.
  auto notify = [hDlg, hChild, id](WORD code) {
    return [hDlg, hChild, id, code] {
      Dispatch(hDlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
               reinterpret_cast<LPARAM>(hChild));
    };
  };
  QWidget* w = b.widget;
  switch (b.kind) {
    case WindowKind::PushButton:
    case WindowKind::CheckBox:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                       notify(BN_CLICKED));
      return true;
    case WindowKind::Edit:
      QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textChanged, w, notify(EN_CHANGE));
      return true;
    case WindowKind::MultiLineEdit:
      QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, w,
                       notify(EN_CHANGE));
      return true;
    case WindowKind::ListView:
      ConnectListView(static_cast<QTreeWidget*>(w), hDlg, hChild, id);
      return true;
    default:
      return false;
  }
}

// Background controls take no focus, and the mouse goes through them to the
// dialog (its right-click menu).
void MakeBackground(QWidget* w) {
  w->setFocusPolicy(Qt::NoFocus);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// WS_TABSTOP controls join the Tab chain in template order.
void SetTabStop(QWidget* w, DWORD dwStyle, QWidget*& lastTabStop) {
  // lastTabStop belongs to AddControls' loop and links each tab stop to the one before it. A
  // control without WS_TABSTOP can still be focused with the mouse, but Tab passes it by.
  if (dwStyle & WS_TABSTOP) {
    w->setFocusPolicy(Qt::StrongFocus);
    if (lastTabStop) QWidget::setTabOrder(lastTabStop, w);
    lastTabStop = w;
  } else {
    w->setFocusPolicy(Qt::ClickFocus);
  }
}

void AddControls(const DialogTemplate& t, WindowRecord& dlgRec, DialogWidget* dlg) {
  QWidget* lastTabStop = nullptr;
  std::vector<QWidget*> backgrounds;
  for (std::size_t i = 0; i < t.nItems; ++i) {
    const DialogItemTemplate& item = t.items[i];
    Built b = MakeControl(item, dlg);
    if (!b.widget) continue;
    HWND hChild = InsertControl(dlgRec, item, b);
    PlaceControl(b.widget, item, dlgRec, dlg);
    // If several items carry BS_DEFPUSHBUTTON the last one wins; if none does, the record keeps
    // its initial defaultId.
    if (b.kind == WindowKind::PushButton && (item.dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      dlgRec.defaultId = item.nID;
    // Connected only after the control is created and placed, so its initial caption and font send
    // the dialog no EN_CHANGE. Background controls leave the loop early, because SetTabStop would
    // overwrite their NoFocus policy.
    if (!ConnectNotification(b, dlgRec.hWnd, hChild, item.nID)) {
      MakeBackground(b.widget);
      backgrounds.push_back(b.widget);
      continue;
    }
    SetTabStop(b.widget, item.dwStyle, lastTabStop);
  }
  // Group boxes come after the controls they frame; below them they do not
  // paint over those controls.
  for (QWidget* w : backgrounds) w->lower();
}

}  // namespace

// pDlg has its handle before the first control exists. The widget stays hidden, and the caller
// ends it through DestroyDialog.
HWND BuildDialog(const DialogTemplate& t, CWnd* pDlg, QWidget* owner) {
  StartUiQueue();  // before any other thread can know a handle
  auto* dlg = new DialogWidget(owner, DialogFlags(t));
  auto rec = InsertDialog(t, pDlg, dlg);
  SetUpDialogWidget(dlg, t, *rec);
  AddControls(t, *rec, dlg);
  return rec->hWnd;
}

// Handles are removed before the widget is deleted, so an event raised during deletion finds no
// record and DialogWidget ignores it. Attached CWnd objects are only detached, never deleted. A
// second call with the same handle does nothing.
void DestroyDialog(HWND hWnd) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return;
  for (HWND hChild : rec->children) {
    if (auto child = FindWindowRecord(hChild); child && child->pWnd) child->pWnd->m_hWnd = nullptr;
    RemoveWindow(hChild);
  }
  if (rec->pWnd) rec->pWnd->m_hWnd = nullptr;
  RemoveWindow(hWnd);
  // Deletes the control widgets as well, as they are Qt children of the dialog.
  delete rec->widget.data();
}

}  // namespace corvel::ui
