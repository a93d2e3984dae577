#pragma once
// The window that hosts the child views (the tabbed view's page area): the
// trap bar is made as a child of it and lays itself out in it.

class QWidget;

namespace tarnwick {

// The host when one is set, otherwise the main window (null before either exists).
QWidget* GetViewHostWnd();
void SetViewHostWnd(QWidget* host);

} // namespace tarnwick
