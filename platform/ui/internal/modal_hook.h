// The modal hook of ui_testing.h, as DoModal sees it.
#pragma once

class CDialog;

namespace corvel::ui {
bool ModalHookInstalled();
void RunModalHook(CDialog& dlg);
}  // namespace corvel::ui
