// The program's resources as data: dialog templates, strings, icon, version.
// Linked as object code (an OBJECT library), so the module registers itself
// before main() runs.
#include <iterator>

#include "platform/ui/clistctrl.h"
#include "platform/ui/resource.h"
#include "platform/ui/win_types.h"
#include "res/resource.h"
#include "res/version.h"

namespace {

using corvel::ui::ControlClass;
using corvel::ui::DialogItemTemplate;
using corvel::ui::DialogTemplate;

// Shared by the single-line edits: the identifiers, the send text and the periodic-send numbers.
// ES_AUTOHSCROLL lets the text run on past the right edge; a Win32 edit without it stops taking
// characters once the box is full.
constexpr DWORD kIdEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// A plain push button. A dialog's default button spells out BS_DEFPUSHBUTTON in its own row
// instead; the main dialog has no such row.
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
// An auto check box flips its own mark when clicked, so no click handler has to set it. The two
// hex options use it and switch independently of each other.
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;

// Template 102, the main dialog; template order = tab order.
const DialogItemTemplate kMainItems[] = {
    {IDC_OPEN_DEVICE, ControlClass::Button, kButton, u"打开设备", 197, 15, 50, 14},
    {IDC_VERSION, ControlClass::Edit, kIdEdit, u"", 149, 15, 36, 15},
    {IDC_VENDOR_ID, ControlClass::Edit, kIdEdit, u"", 33, 15, 36, 15},
    {IDC_PRODUCT_ID, ControlClass::Edit, kIdEdit, u"", 91, 15, 36, 15},
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"UID:", 14, 18, 14, 15},
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"PID:", 72, 18, 14, 15},
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"PVN:", 130, 19, 14, 15},
    {IDC_STATIC, ControlClass::Button, BS_GROUPBOX, u"", 7, 7, 317, 29},
    {IDC_CLOSE_DEVICE, ControlClass::Button, kButton, u"关闭设备", 257, 15, 50, 14},
    {IDC_RECEIVE, ControlClass::Edit,
     WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
         ES_WANTRETURN,
     u"", 7, 70, 317, 88},
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"数据接收区", 147, 60, 35, 8},
    {IDC_SEND_TEXT, ControlClass::Edit, kIdEdit, u"", 7, 177, 317, 17},
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"数据发送区", 147, 166, 35, 8},
    {IDC_HEX_RECEIVE, ControlClass::Button, kCheck, u"16进制接收", 20, 206, 51, 10},
    {IDC_HEX_SEND, ControlClass::Button, kCheck, u"16进制发送", 73, 206, 51, 10},
    {IDC_STATIC, ControlClass::Button, BS_GROUPBOX, u"", 7, 194, 317, 32},
    {IDC_CLEAR_RECEIVE, ControlClass::Button, kButton, u"清空接收区", 129, 204, 50, 14},
    {IDC_SEND, ControlClass::Button, kButton, u"发送数据", 193, 204, 50, 14},
    {IDC_EXIT, ControlClass::Button, kButton, u"退出", 257, 204, 50, 14},
    {IDC_STATIC, ControlClass::Button, BS_GROUPBOX, u"", 7, 34, 317, 22},
    // Empty, and so unseen, until the status band is switched on.
    {IDC_STATUS_BAND, ControlClass::Static, SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, u"", 12, 42, 307,
     10},
};

// Template 100, the About box.
const DialogItemTemplate kAboutItems[] = {
    {IDC_STATIC, ControlClass::Static, SS_ICON, nullptr, 14, 14, 20, 20, IDR_MAINFRAME},
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"USB_HID调试助手，1.0 版", 42, 14, 114, 8},
    {IDOK, ControlClass::Button, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, u"确定", 113, 41, 50,
     14},
};

// Template 130, the device picker: one row per present HID interface.
const DialogItemTemplate kPickerItems[] = {
    {IDC_STATIC, ControlClass::Static, SS_LEFT,
     u"当前插入的 HID 接口（双击一行或按“确定”即打开该接口）：", 7, 7, 400, 9},
    {IDC_DEVICE_LIST, ControlClass::ListView,
     WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, u"", 7, 18, 526, 130},
    {IDC_DEVICE_HINT, ControlClass::Static, SS_LEFT, u"", 7, 152, 400, 26},
    {IDOK, ControlClass::Button, WS_TABSTOP | BS_DEFPUSHBUTTON, u"确定", 425, 160, 50, 14},
    {IDCANCEL, ControlClass::Button, WS_TABSTOP | BS_PUSHBUTTON, u"取消", 483, 160, 50, 14},
};

// Template 134, the field definitions of one UID and PID.
const DialogItemTemplate kFieldItems[] = {
    {IDC_FIELD_TITLE, ControlClass::Static, SS_LEFT, u"", 7, 7, 420, 9},
    {IDC_FIELD_TEXT, ControlClass::Edit,
     WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, u"", 7,
     18, 420, 150},
    {IDC_FIELD_PROBLEM, ControlClass::Static, SS_LEFT, u"", 7, 172, 420, 18},
    {IDC_FIELD_IMPORT, ControlClass::Button, kButton, u"导入(&I)...", 7, 194, 50, 14},
    {IDC_FIELD_EXPORT, ControlClass::Button, kButton, u"导出(&E)...", 62, 194, 50, 14},
    {IDOK, ControlClass::Button, WS_TABSTOP | BS_DEFPUSHBUTTON, u"确定", 319, 194, 50, 14},
    {IDCANCEL, ControlClass::Button, kButton, u"取消", 377, 194, 50, 14},
};

// Template 140, the periodic send: interval, count, and what is sent.
const DialogItemTemplate kPeriodicItems[] = {
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"间隔（毫秒，至少 1）：", 7, 9, 90, 9},
    {IDC_PERIODIC_INTERVAL, ControlClass::Edit, kIdEdit, u"", 100, 7, 60, 13},
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"次数（0：直到停止）：", 7, 27, 90, 9},
    {IDC_PERIODIC_COUNT, ControlClass::Edit, kIdEdit, u"", 100, 25, 60, 13},
    {IDC_PERIODIC_WHAT, ControlClass::Static, SS_LEFT, u"", 7, 45, 206, 18},
    {IDOK, ControlClass::Button, WS_TABSTOP | BS_DEFPUSHBUTTON, u"开始", 105, 68, 50, 14},
    {IDCANCEL, ControlClass::Button, WS_TABSTOP | BS_PUSHBUTTON, u"取消", 163, 68, 50, 14},
};

// Each row joins an ID, styles, caption and size to its item array. The array and its std::size
// must name the same table; the compiler does not check that they match, but a new item is counted
// by itself. The widths leave 7 units to the right of the widest item: in the main dialog 7 + 317
// = 324 of 331, in the picker 7 + 526 = 533 of 540. Only the main dialog is WS_VISIBLE from the
// start, can be minimized, and asks for a taskbar entry with WS_EX_APPWINDOW.
const DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
     u"关于 HID调试助手", 0, 0, 170, 62, 9, corvel::ui::kShellDlgFace, kAboutItems,
     std::size(kAboutItems)},
    {IDD_CORVEL_DIALOG,
     DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
         WS_MINIMIZEBOX,
     WS_EX_APPWINDOW, u"HID调试助手(Velnor电子)", 0, 0, 331, 233, 9, corvel::ui::kShellDlgFace,
     kMainItems, std::size(kMainItems)},
    {IDD_DEVICE_PICKER, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
     u"选择设备", 0, 0, 540, 181, 9, corvel::ui::kShellDlgFace, kPickerItems,
     std::size(kPickerItems)},
    {IDD_FIELD_DEFINITIONS, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
     u"字段定义", 0, 0, 434, 215, 9, corvel::ui::kShellDlgFace, kFieldItems,
     std::size(kFieldItems)},
    {IDD_PERIODIC_SEND, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
     u"定时发送", 0, 0, 220, 89, 9, corvel::ui::kShellDlgFace, kPeriodicItems,
     std::size(kPeriodicItems)},
};

// Menu texts in the Win32 notation: & marks the mnemonic letter, and what follows the tab is the
// shortcut shown beside the entry. Writing F4 here only displays it; the key has to be handled
// elsewhere. The start and stop texts of the periodic send share the letter M; the other letters
// differ.
const corvel::ui::StringResource kStrings[] = {
    {IDS_ABOUTBOX, u"关于 Corvel(&A)..."},   {IDS_PICK_DEVICE, u"选择设备(&D)...\tF4"},
    {IDS_PERIODIC_SEND, u"定时发送(&M)..."}, {IDS_PERIODIC_STOP, u"停止定时发送(&M)"},
    {IDS_STATUS_BAND, u"显示状态栏(&B)"},
};

// Rendered from icons/corvel.svg at build time at these sizes
// (CORVEL_ICON_SIZES in res/CMakeLists.txt).
const corvel::ui::IconImageResource kIcon128[] = {
    {":/icons/128/16.png", 16},   {":/icons/128/20.png", 20}, {":/icons/128/24.png", 24},
    {":/icons/128/32.png", 32},   {":/icons/128/40.png", 40}, {":/icons/128/48.png", 48},
    {":/icons/128/64.png", 64},   {":/icons/128/96.png", 96}, {":/icons/128/128.png", 128},
    {":/icons/128/256.png", 256},
};

// One icon in ten sizes. The About box's SS_ICON item has no text and names this group by the same
// ID, IDR_MAINFRAME. In the size table above, the number beside each path has to agree with the
// file name, which render_icon builds from the size.
const corvel::ui::IconGroupResource kIcons[] = {
    {IDR_MAINFRAME, kIcon128, std::size(kIcon128)},
};

// A short name for the four version numbers, so that both quads below are filled from the same
// array. Valid indices are 0 to 3.
constexpr const std::uint16_t* kV = kCorvelFileVersion;
const corvel::ui::VersionResource kVersion = {{kV[0], kV[1], kV[2], kV[3]},
                                              {kV[0], kV[1], kV[2], kV[3]}};

const corvel::ui::ResourceModule kModule = {
    kDialogs, std::size(kDialogs), kStrings,  std::size(kStrings),
    kIcons,   std::size(kIcons),   &kVersion,
};

// The call is what matters, not the value: initializing this constant registers the module, and
// nothing reads the result, hence maybe_unused. It stands last because initialization within one
// source file runs from top to bottom, so the tables and kModule are complete by then. All names
// here are local to the file, so no other code refers to them; from a static archive the linker
// could leave the whole object out, and the registration with it.
[[maybe_unused]] const bool kRegistered = corvel::ui::RegisterResourceModule(&kModule);

}  // namespace
