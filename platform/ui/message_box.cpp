/*
 * Shows a modal message box and returns the ID of the button chosen. The member function and the
 * global one both end in ShowMessageBox, which hands the call to an installed handler if there is
 * one and builds a Qt box otherwise. The handler is the only state shared between calls, and a
 * mutex guards it.
 */
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/window_record.h"
#include "platform/ui/ui_hooks.h"

namespace corvel::ui {
namespace {

std::mutex g_handlerLock;
MessageBoxHandler g_handler;

QMessageBox::Icon IconOf(UINT nType) {
  switch (nType & 0xF0) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int ShowMessageBox(HWND hWndOwner, const WCHAR* text, const WCHAR* caption, UINT nType) {
  MessageBoxHandler handler;
  {
    // The handler is copied under the lock and called after its release, so it can itself call
    // SetMessageBoxHandler or open another box without deadlocking.
    std::lock_guard lock(g_handlerLock);
    handler = g_handler;
  }
  const WCHAR* title = caption ? caption : AfxGetAppName();
  if (handler) return handler({hWndOwner, CString(title), CString(text), nType});

  auto owner = FindWindowRecord(hWndOwner);
  QWidget* parent = owner ? owner->widget.data() : nullptr;
  QMessageBox box(IconOf(nType), ToQString(title), ToQString(text), QMessageBox::NoButton, parent);
  if (owner) box.setFont(owner->font);
  // Only the low four bits choose the buttons. Any type but MB_YESNO gets the single OK button
  // further down.
  if ((nType & 0x0F) == MB_YESNO) {
    QPushButton* yes = box.addButton(QString::fromUtf16(u"是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf16(u"否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape or closing the box counts as this button, so a dismissed question returns IDNO.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? IDYES : IDNO;
  }
  QPushButton* ok = box.addButton(QString::fromUtf16(u"确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  return IDOK;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(g_handlerLock);
  g_handler = std::move(handler);
}
}  // namespace corvel::ui

int CWnd::MessageBox(const WCHAR* lpszText, const WCHAR* lpszCaption, UINT nType) {
  return corvel::ui::ShowMessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

int AfxMessageBox(const WCHAR* lpszText, UINT nType, UINT) {
  CWnd* main = AfxGetMainWnd();
  return corvel::ui::ShowMessageBox(main ? main->m_hWnd : nullptr, lpszText, nullptr, nType);
}
