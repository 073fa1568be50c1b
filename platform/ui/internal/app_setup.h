// Application-wide Qt settings the framework relies on (style, font).
#pragma once

class QApplication;

namespace corvel::ui {
// Called by AfxWinMain and by test mains, right after the QApplication.
void SetUpApplication(QApplication& app);
}  // namespace corvel::ui
