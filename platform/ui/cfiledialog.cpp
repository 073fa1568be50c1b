/*
 * Asks for one file name, either through a handler installed for the whole process or through a Qt
 * file dialog. DoModal looks for the handler first; when one is set, no Qt dialog is created and
 * the handler's answer decides. Both ways leave the chosen path in m_strPathName, which the
 * getters read, so they are meant for use after IDOK. A cancelled call leaves the path of an
 * earlier one in place.
 */
#include "platform/ui/cfiledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <mutex>

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/window_record.h"
#include "platform/ui/ui_hooks.h"

namespace corvel::ui {
namespace {

std::mutex g_handlerLock;
FileDialogHandler g_handler;

// "文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*||" into Qt's "文本文件 (*.txt);;...".
QStringList QtFilters(const QString& filter) {
  // With "A|*.txt;*.log||" the parts are "A", "*.txt;*.log", "" and "". The first pair gives "A
  // (*.txt *.log)", and the empty description at index 2 ends the list. A last description without
  // a pattern is dropped by the loop's bound.
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    // Qt reads the patterns from the parentheses, so a description that already has some is passed
    // on as it is and its pattern part goes unused.
    out << (parts[i].contains(u'(') ? parts[i] : parts[i] + " (" + patterns + ")");
  }
  return out;
}

}  // namespace

void SetFileDialogHandler(FileDialogHandler handler) {
  std::lock_guard lock(g_handlerLock);
  g_handler = std::move(handler);
}

}  // namespace corvel::ui

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const WCHAR* lpszDefExt, const WCHAR* lpszFileName,
                         DWORD dwFlags, const WCHAR* lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(lpszDefExt ? lpszDefExt : u""),
      m_strFileName(lpszFileName ? lpszFileName : u""),
      m_dwFlags(dwFlags),
      m_strFilter(lpszFilter ? lpszFilter : u""),
      m_pParentWnd(pParentWnd) {}

INT_PTR CFileDialog::DoModal() {
  using namespace corvel::ui;
  const QString initialDir = m_ofn.lpstrInitialDir ? ToQString(m_ofn.lpstrInitialDir) : QString();
  FileDialogHandler handler;
  {
    // The handler is copied under the lock and called after its release, so it may itself call
    // SetFileDialogHandler without deadlocking on this mutex.
    std::lock_guard lock(g_handlerLock);
    handler = g_handler;
  }
  if (handler) {
    FileDialogCall call{m_bOpenFileDialog, m_strFileName,
                        CString(m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : u""), m_strDefExt,
                        CString()};
    const int answer = handler(call);
    if (answer == IDOK) m_strPathName = call.chosenPath;
    // Any answer but IDOK counts as a cancel, so callers see just these two values.
    return answer == IDOK ? IDOK : IDCANCEL;
  }

  CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  auto owner = parent ? FindWindowRecord(parent->m_hWnd) : nullptr;
  QFileDialog dlg(owner ? owner->widget.data() : nullptr);
  if (owner) dlg.setFont(owner->font);
  dlg.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dlg.setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (m_ofn.lpstrTitle)
    dlg.setWindowTitle(ToQString(m_ofn.lpstrTitle));
  else
    dlg.setWindowTitle(QString::fromUtf16(m_bOpenFileDialog ? u"打开" : u"另存为"));
  // Qt confirms overwriting by default, so the option is needed when the flag is absent.
  if (!(m_dwFlags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  if (!m_strDefExt.IsEmpty()) dlg.setDefaultSuffix(ToQString(m_strDefExt));
  if (const QStringList filters = QtFilters(ToQString(m_strFilter)); !filters.isEmpty())
    dlg.setNameFilters(filters);
  dlg.setDirectory(initialDir.isEmpty() || !QDir(initialDir).exists() ? QDir::currentPath()
                                                                      : initialDir);
  if (!m_strFileName.IsEmpty()) dlg.selectFile(ToQString(m_strFileName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
  m_strPathName = FromQString(dlg.selectedFiles().front());
  return IDOK;
}

CString CFileDialog::GetPathName() const { return m_strPathName; }

CString CFileDialog::GetFolderPath() const {
  // A relative path, which a handler may give, is resolved against the current directory here.
  return corvel::ui::FromQString(QFileInfo(corvel::ui::ToQString(m_strPathName)).absolutePath());
}

CString CFileDialog::GetFileName() const {
  return corvel::ui::FromQString(QFileInfo(corvel::ui::ToQString(m_strPathName)).fileName());
}
