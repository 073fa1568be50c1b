/*
 * Holds a QPainter on a window's widget while the window is being painted. The constructor opens
 * the painter only when the window's record is marked as painting; without a painter DrawIcon
 * returns FALSE.
 */
#include "platform/ui/cpaintdc.h"

#include <QPainter>

#include "platform/ui/internal/window_record.h"

namespace corvel::ui {
struct PaintContext {
  std::unique_ptr<QPainter> painter;
};
}  // namespace corvel::ui

CPaintDC::CPaintDC(CWnd* pWnd) : m_context(std::make_unique<corvel::ui::PaintContext>()) {
  auto rec = corvel::ui::FindWindowRecord(pWnd ? pWnd->m_hWnd : nullptr);
  if (rec && rec->painting && rec->widget)
    m_context->painter = std::make_unique<QPainter>(rec->widget.data());
}

// Defined here because unique_ptr needs the complete PaintContext to delete it.
CPaintDC::~CPaintDC() = default;

HDC CPaintDC::GetSafeHdc() const { return reinterpret_cast<HDC>(m_context.get()); }

BOOL CPaintDC::DrawIcon(int x, int y, HICON hIcon) {
  auto* icon = corvel::ui::IconFromHandle(hIcon);
  if (!m_context->painter || !icon) return FALSE;
  const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  m_context->painter->drawPixmap(x, y, icon->icon.pixmap(cx, cy));
  return TRUE;
}
