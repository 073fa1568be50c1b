// CPaintDC: painting into a window during its WM_PAINT.
#pragma once

#include <memory>

#include "platform/ui/cwnd.h"

namespace corvel::ui {
struct PaintContext;
}

class CPaintDC {
 public:
  // Paints into pWnd. Outside pWnd's WM_PAINT nothing can be painted: the
  // context is then empty and the drawing calls do nothing.
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const;
  // Draws the icon at its SM_CXICON x SM_CYICON size; FALSE when it cannot.
  BOOL DrawIcon(int x, int y, HICON hIcon);

 private:
  std::unique_ptr<corvel::ui::PaintContext> m_context;
};
