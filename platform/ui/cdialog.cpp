/*
 * Runs dialogs modally on top of Qt: DoModal builds the window, sends WM_INITDIALOG, then spins a
 * nested QEventLoop until EndDialog stores a result and makes it exit. OK, Cancel and closing the
 * window all arrive as messages that end in EndDialog. UpdateData moves values between controls
 * and members by running DoDataExchange with a CDataExchange, which carries the direction, the
 * last control and the failure flag from one DDX_ or DDV_ call to the next.
 */
#include "platform/ui/cdialog.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <utility>
#include <vector>

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/dialog_builder.h"
#include "platform/ui/internal/window_record.h"
#include "platform/ui/ui_hooks.h"

using corvel::ui::FindWindowRecord;

namespace corvel::ui {
namespace {
std::vector<CDialog*> g_modalStack;  // UI thread: the dialogs in DoModal, innermost last
ModalObserver g_modalObserver;       // UI thread
}  // namespace

// Returns the former observer, so that a caller can put it back later.
ModalObserver SetModalObserver(ModalObserver observer) {
  return std::exchange(g_modalObserver, std::move(observer));
}

// A friend of CDialog, so that it can read the parent pointer. A parent without a window is passed
// over like a null one; after the main window the innermost running dialog is tried, and with none
// of these the dialog has no owner.
struct DialogAccess {
  static QWidget* Owner(CDialog& dlg) {
    CWnd* owner = dlg.m_pParentWnd;
    if (!owner || !owner->m_hWnd) {
      CWnd* main = AfxGetMainWnd();
      owner = main && main != &dlg && main->IsWindowVisible() ? main : nullptr;
    }
    if (!owner && !g_modalStack.empty()) owner = g_modalStack.back();
    auto rec = owner ? FindWindowRecord(owner->m_hWnd) : nullptr;
    return rec ? rec->widget.data() : nullptr;
  }
};

}  // namespace corvel::ui

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// The derived part is already gone here, so virtual calls made while the window is destroyed reach
// CDialog's versions, not a derived class's.
CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

INT_PTR CDialog::DoModal() {
  using namespace corvel::ui;
  const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
  // A dialog that already has a window is refused too, so DoModal can't be entered twice on one
  // object.
  if (!t || m_hWnd) return -1;
  QWidget* owner = DialogAccess::Owner(*this);
  HWND hWnd = BuildDialog(*t, this, owner);
  // Reset before WM_INITDIALOG, because OnInitDialog may already call EndDialog, and because the
  // object may be run again.
  m_bEnded = false;
  m_nModalResult = -1;
  // Pushed after the owner was chosen, so the dialog can't become its own owner, but before
  // WM_INITDIALOG, so a dialog opened from OnInitDialog can find this one.
  g_modalStack.push_back(this);

  // TRUE from OnInitDialog asks for the default focus below; FALSE leaves the focus as the handler
  // set it.
  BOOL bSetFocus = static_cast<BOOL>(WindowProc(WM_INITDIALOG, 0, 0));
  auto rec = FindWindowRecord(hWnd);
  // A dialog ended during initialization is never shown and skips the loop.
  if (!m_bEnded && rec && rec->widget) {
    QWidget* w = rec->widget;
    QRect area = owner ? owner->frameGeometry()
                       : (QGuiApplication::primaryScreen()
                              ? QGuiApplication::primaryScreen()->availableGeometry()
                              : QRect());
    if (area.isValid()) w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    w->show();
    w->activateWindow();
    if (bSetFocus) {
      // The first enabled control that takes Tab gets the focus, as in Windows.
      for (HWND hChild : rec->children) {
        auto child = FindWindowRecord(hChild);
        if (child && child->dwStyle & WS_TABSTOP && child->widget && child->widget->isEnabled()) {
          child->widget->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
    QEventLoop loop;
    m_pLoop = &loop;
    if (g_modalObserver) {
      CDialog* self = this;
      // Queued, so the observer runs inside loop.exec, where an EndDialog call from it can end the
      // loop.
      QMetaObject::invokeMethod(
          w,
          [self] {
            auto observer = g_modalObserver;  // a copy: the observer may replace itself
            if (observer) observer(*self);
          },
          Qt::QueuedConnection);
    }
    // Tested again because showing or focusing may have run a handler that called EndDialog; an
    // exit requested before exec would be lost and the loop would not end.
    if (!m_bEnded) loop.exec(QEventLoop::DialogExec);
    m_pLoop = nullptr;
  }
  g_modalStack.pop_back();
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  m_bEnded = true;
  if (auto rec = FindWindowRecord(m_hWnd); rec && rec->widget) rec->widget->hide();
  if (m_pLoop) m_pLoop->exit(0);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  if (message == WM_CLOSE) {
    // Sent as a command rather than calling OnCancel, so a derived class's own IDCANCEL handling
    // sees the close as well.
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

// An override that doesn't call this leaves the controls without the members' values and the
// DDX_Control members unattached.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed validation leaves the dialog open for the user to correct the entry.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
  using namespace corvel::ui;
  // An existing window has its base units on record; before that they come from the template's
  // font, so the mapping also works ahead of DoModal.
  int bx = 0, by = 0;
  if (auto rec = FindWindowRecord(m_hWnd)) {
    bx = rec->baseUnitX;
    by = rec->baseUnitY;
  } else if (const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate)) {
    DialogBaseUnits(DialogFont(*t), bx, by);
  }
  *lpRect = MapDialogUnits(*lpRect, bx, by);
}

// Data exchange

void CDataExchange::Fail() {
  m_bFailed = true;
  if (auto rec = FindWindowRecord(m_hWndLastControl); rec && rec->widget) {
    rec->widget->setFocus(Qt::OtherFocusReason);
    // Selected so that typing replaces the rejected text.
    if (auto* line = qobject_cast<QLineEdit*>(rec->widget.data())) line->selectAll();
  }
}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  CWnd* ctrl = m_pDlgWnd->GetDlgItem(nIDC);
  // A missing control clears the handle, so a following DDV_MaxChars doesn't set its limit on the
  // previous control.
  m_hWndLastControl = ctrl ? ctrl->m_hWnd : nullptr;
  return m_hWndLastControl;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!h) return;
  CWnd* ctrl = pDX->m_pDlgWnd->GetDlgItem(nIDC);
  if (pDX->m_bSaveAndValidate)
    ctrl->GetWindowText(value);
  else
    ctrl->SetWindowText(value);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(SendMessage(h, BM_GETCHECK, 0, 0));
  else
    SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Works in both directions, as attaching moves no data. An attached control returns before
  // PrepareCtrl and so does not become the last control.
  if (pDX->m_bFailed || rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  auto rec = FindWindowRecord(h);
  if (!rec) return;
  rec->pWnd = &rControl;
  rControl.m_hWnd = h;
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bFailed) return;
  if (pDX->m_bSaveAndValidate) {
    // With nChars 5, five characters pass and six fail. Fail follows the message box, so the focus
    // it sets isn't lost to the box.
    if (value.GetLength() > nChars) {
      CString prompt;
      prompt.Format(u"请输入不多于 %d 个字符。", nChars);
      AfxMessageBox(prompt, MB_ICONWARNING);
      pDX->Fail();
    }
  } else if (pDX->m_hWndLastControl) {
    SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
  }
}
