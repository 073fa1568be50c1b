// Resources as data: dialog templates, strings, icon groups and the version,
// the way a .rc file states them. The program's res/ module registers its
// tables once (RegisterResourceModule); lookups search every registered
// module, latest first.
#pragma once

#include <cstddef>

#include "platform/ui/win_types.h"
#include "platform/win32/cstring.h"

namespace corvel::ui {

// The window class of a control; together with its styles it says what the
// control is (BS_GROUPBOX makes a Button a group box, ES_MULTILINE an Edit a
// multi-line edit, SS_ICON a Static an icon). ListView is the common
// controls' list view (clistctrl.h).
enum class ControlClass { Button, Edit, Static, ListView };

struct DialogItemTemplate {
  int nID;  // IDC_STATIC for labels and group boxes
  ControlClass wndClass;
  DWORD dwStyle;         // WS_, BS_, ES_, SS_ bits; WS_CHILD | WS_VISIBLE implied
  const WCHAR* caption;  // the text; for SS_ICON unused (see nIconID)
  short x, y, cx, cy;    // dialog units
  UINT nIconID = 0;      // SS_ICON: the icon group shown
};

struct DialogTemplate {
  UINT nID;
  DWORD dwStyle;
  DWORD dwExStyle;
  const WCHAR* caption;
  short x, y, cx, cy;  // dialog units; cx, cy: the client area
  WORD wPointSize;
  const WCHAR* faceName;            // mapped through the font substitution table
  const DialogItemTemplate* items;  // template order = tab order
  std::size_t nItems;
};

struct StringResource {
  UINT nID;
  const WCHAR* text;
};

// One image of an icon: its Qt resource path (":/...") and its width and
// height in pixels, known when the program is built (as an icon group's
// directory names each image's size), so that loading the icon reads no file.
struct IconImageResource {
  const char* path;
  int size;
};

struct IconGroupResource {
  UINT nID;
  const IconImageResource* images;  // one per size
  std::size_t nImages;
};

struct VersionResource {
  WORD fileVersion[4];
  WORD productVersion[4];
};

struct ResourceModule {
  const DialogTemplate* dialogs;
  std::size_t nDialogs;
  const StringResource* strings;
  std::size_t nStrings;
  const IconGroupResource* icons;
  std::size_t nIcons;
  const VersionResource* version;  // may be nullptr
};

// Adds a module; it must outlive every lookup. Returns true (usable in a
// static initialiser).
bool RegisterResourceModule(const ResourceModule* module);

const DialogTemplate* FindDialogTemplate(UINT nID);
const IconGroupResource* FindIconGroup(UINT nID);
const VersionResource* FindVersionResource();

// Windows' dialog font names with no font of that name on Linux, mapped to
// an installed font that has the CJK glyphs the texts need.
inline constexpr const WCHAR* kShellDlgFace = u"MS Shell Dlg";
inline constexpr const WCHAR* kShellDlgSubstitute = u"WenQuanYi Micro Hei";

}  // namespace corvel::ui

// String nID of the registered modules into rString; FALSE (and rString
// emptied) when there is none. Stands in for CString::LoadString, as
// CString lives in platform/win32 and knows no resources.
BOOL AfxLoadString(UINT nID, CString& rString);
