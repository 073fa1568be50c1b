// CWinApp's profile: the user's settings in an INI file under the user's
// configuration folder, through QSettings.
#include <QSettings>
#include <QStandardPaths>
#include <memory>

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/window_record.h"

namespace {

// The application's name (the base name it was started as unless given), as the
// message boxes' caption has it.
std::unique_ptr<QSettings> OpenProfile() {
  const QString name = corvel::ui::ToQString(AfxGetAppName());
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::make_unique<QSettings>(folder + "/" + name + "/" + name + ".conf",
                                     QSettings::IniFormat);
}

QString Key(const WCHAR* lpszSection, const WCHAR* lpszEntry) {
  return corvel::ui::ToQString(lpszSection) + "/" + corvel::ui::ToQString(lpszEntry);
}

// Written through at once: a crash later loses nothing, and a failure is
// known to the caller.
BOOL Store(QSettings& settings, const QString& key, const QVariant& value) {
  settings.setValue(key, value);
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace

UINT CWinApp::GetProfileInt(const WCHAR* lpszSection, const WCHAR* lpszEntry, int nDefault) {
  bool ok = false;
  const int value = OpenProfile()->value(Key(lpszSection, lpszEntry)).toInt(&ok);
  return static_cast<UINT>(ok ? value : nDefault);
}

BOOL CWinApp::WriteProfileInt(const WCHAR* lpszSection, const WCHAR* lpszEntry, int nValue) {
  return Store(*OpenProfile(), Key(lpszSection, lpszEntry), nValue);
}

CString CWinApp::GetProfileString(const WCHAR* lpszSection, const WCHAR* lpszEntry,
                                  const WCHAR* lpszDefault) {
  const QVariant value = OpenProfile()->value(Key(lpszSection, lpszEntry));
  if (!value.isValid()) return CString(lpszDefault ? lpszDefault : u"");
  return corvel::ui::FromQString(value.toString());
}

BOOL CWinApp::WriteProfileString(const WCHAR* lpszSection, const WCHAR* lpszEntry,
                                 const WCHAR* lpszValue) {
  return Store(*OpenProfile(), Key(lpszSection, lpszEntry),
               corvel::ui::ToQString(lpszValue ? lpszValue : u""));
}
