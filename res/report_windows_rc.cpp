// The templates of the report windows reached from the system menu: the
// report descriptor and the feature report dialog. A module of its own, so
// these windows can grow without touching the main dialog's resources.
#include <iterator>

#include "platform/ui/resource.h"
#include "platform/ui/win_types.h"
#include "res/resource.h"

namespace {

using corvel::ui::ControlClass;
using corvel::ui::DialogItemTemplate;
using corvel::ui::DialogTemplate;

constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLog =
    WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;

// Template 131: the decoded descriptor, read-only, to select and copy.
const DialogItemTemplate kDescriptorItems[] = {
    {IDC_DESCRIPTOR_TEXT, ControlClass::Edit, kLog, u"", 7, 7, 386, 224},
    {IDC_DESCRIPTOR_COPY, ControlClass::Button, kButton, u"全部复制(&C)", 285, 237, 50, 14},
    {IDCANCEL, ControlClass::Button, WS_TABSTOP | BS_DEFPUSHBUTTON, u"关闭", 343, 237, 50, 14},
};

// Template 132: requests by report ID, their results and failures below.
const DialogItemTemplate kFeatureItems[] = {
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"报告 ID:", 7, 10, 32, 8},
    {IDC_REPORT_ID, ControlClass::Edit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, u"", 42, 7, 24,
     14},
    {IDC_GET_FEATURE, ControlClass::Button, kButton, u"获取特征报告(&G)", 74, 7, 72, 14},
    {IDC_GET_INPUT, ControlClass::Button, kButton, u"获取输入报告(&I)", 152, 7, 72, 14},
    {IDC_STATIC, ControlClass::Static, SS_LEFT, u"数据:", 7, 31, 32, 8},
    {IDC_FEATURE_DATA, ControlClass::Edit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, u"", 42, 28,
     204, 14},
    {IDC_SET_FEATURE, ControlClass::Button, kButton, u"设置特征报告(&S)", 254, 28, 72, 14},
    {IDC_STATIC, ControlClass::Static, SS_LEFT,
     u"16进制，同发送区：报告 ID 在前（无报告 ID 的设备为 00）；获取的报告也填入此处。", 42, 45,
     284, 8},
    {IDC_REQUEST_LOG, ControlClass::Edit, kLog, u"", 7, 58, 319, 116},
    {IDCANCEL, ControlClass::Button, kButton, u"关闭", 276, 180, 50, 14},
};

const DialogTemplate kDialogs[] = {
    {IDD_REPORT_DESCRIPTOR, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
     u"报告描述符", 0, 0, 400, 258, 9, corvel::ui::kShellDlgFace, kDescriptorItems,
     std::size(kDescriptorItems)},
    {IDD_FEATURE_REPORT, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
     u"特征报告", 0, 0, 333, 201, 9, corvel::ui::kShellDlgFace, kFeatureItems,
     std::size(kFeatureItems)},
};

const corvel::ui::ResourceModule kModule = {
    kDialogs, std::size(kDialogs), nullptr, 0, nullptr, 0, nullptr,
};

[[maybe_unused]] const bool kRegistered = corvel::ui::RegisterResourceModule(&kModule);

}  // namespace
