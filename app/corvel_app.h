// The application object: starts the platform, runs the main
// dialog modally, ends when it ends.
#pragma once

#include "platform/ui/afxwin.h"

class CCorvelApp : public CWinAppEx {
 public:
  CCorvelApp() = default;

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CCorvelApp theApp;
