#include <QMessageBox>
#include <QPushButton>
#include <mutex>

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/window_record.h"
#include "platform/ui/ui_testing.h"

namespace corvel::ui {
namespace {

std::mutex g_hookLock;
testing::MessageBoxHook g_hook;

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
  testing::MessageBoxHook hook;
  {
    std::lock_guard lock(g_hookLock);
    hook = g_hook;
  }
  const WCHAR* title = caption ? caption : AfxGetAppName();
  if (hook) return hook({hWndOwner, CString(title), CString(text), nType});

  auto owner = FindWindowRecord(hWndOwner);
  QWidget* parent = owner ? owner->widget.data() : nullptr;
  QMessageBox box(IconOf(nType), ToQString(title), ToQString(text), QMessageBox::NoButton, parent);
  if (owner) box.setFont(owner->font);
  QPushButton* ok = box.addButton(QString::fromUtf16(u"确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  return IDOK;
}

namespace testing {

void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lock(g_hookLock);
  g_hook = std::move(hook);
}

MessageBoxRecorder::MessageBoxRecorder() {
  SetMessageBoxHook([this](const MessageBoxCall& call) {
    std::lock_guard lock(m_lock);
    m_calls.push_back(call);
    return IDOK;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHook({}); }

std::vector<MessageBoxCall> MessageBoxRecorder::Calls() const {
  std::lock_guard lock(m_lock);
  return m_calls;
}

std::vector<CString> MessageBoxRecorder::Texts() const {
  std::vector<CString> texts;
  for (const auto& c : Calls()) texts.push_back(c.text);
  return texts;
}

}  // namespace testing
}  // namespace corvel::ui

int CWnd::MessageBox(const WCHAR* lpszText, const WCHAR* lpszCaption, UINT nType) {
  return corvel::ui::ShowMessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

int AfxMessageBox(const WCHAR* lpszText, UINT nType, UINT) {
  CWnd* main = AfxGetMainWnd();
  return corvel::ui::ShowMessageBox(main ? main->m_hWnd : nullptr, lpszText, nullptr, nType);
}
