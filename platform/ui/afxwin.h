// The dialog framework in one include, as the program's code uses it.
#pragma once

#include "platform/ui/cdialog.h"
#include "platform/ui/cedit.h"
#include "platform/ui/cfiledialog.h"
#include "platform/ui/clistctrl.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/cpaintdc.h"
#include "platform/ui/cwinapp.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/resource.h"
#include "platform/ui/win_types.h"

#define afx_msg
