// SPDX-License-Identifier: MIT
// Form1, the program's one window, drawn with Qt Widgets from the layout
// table. It holds no logic: it creates the controls from the table, turns
// their events into actions for WindowLogic and applies the changes that
// come back.
#ifndef OPGRID_WINDOW_QT_FORM1_H
#define OPGRID_WINDOW_QT_FORM1_H

#include <sys/eventfd.h>

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/qt/named_widgets.h"
#include "window/window_logic.h"

class QMenu;

namespace opgrid::window {

class ProgressDialog;

class Form1 : public QWidget, private FileDialogs {
  Q_OBJECT

 public:
  // Call PrepareToolkit() before. The window shows the file dialogs of
  // `logic` until it is destroyed; `logic` must outlive it.
  explicit Form1(WindowLogic &logic, QWidget *parent = nullptr);
  ~Form1() override;

  // Hands `action` to the logic and applies what it changed.
  void Perform(const Action &action);
  // Applies what the logic changed: the changes, then its box (whose answer
  // goes back to the logic), then the close.
  void Apply(const Changes &changes);
  // From any thread: the device link has reports; they are taken soon, by
  // the window's event loop.
  void Wake();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  // FileDialogs
  SaveAnswer AskSaveChanges(const Shown &shown, std::string_view question) override;
  std::optional<std::filesystem::path> AskOpenFileName(const Shown &shown, const editor::FileType &type) override;
  std::optional<std::filesystem::path> AskSaveFileName(const Shown &shown, const editor::FileType &type,
                                                       const std::filesystem::path &suggested) override;

  void BuildControls();
  void BuildGrid();
  void ConnectControl(const ControlSpec &spec, QWidget *control);
  void BuildShortcuts();
  // The context menu of `control` at `globalPos`: `own` (the text box's own
  // commands, or none) followed by the logic's entries; none at all when the
  // logic offers none.
  void ShowContextMenu(std::string_view control, QMenu *own, const QPoint &globalPos);
  void SpaceColumnDigits();
  void SetTabOrder();
  void SetUpOptions();
  void NameForScreenReaders();
  // The grid button that the Tab key enters the grid at becomes `button`.
  void SetGridEntry(QWidget *button);
  void CentreOnScreen();
  void ApplyOne(const Change &change);
  void TakeReports();
  void ShowBusy(bool busy);
  // The message box or question; true for "Ja" (and for a message's OK).
  bool ShowDialog(const Dialog &dialog);


  class InputBlocker;

  WindowLogic &logic_;
  // Installed while the window is busy.
  std::unique_ptr<InputBlocker> blocker_;
  // The progress dialog while it is shown.
  QPointer<ProgressDialog> progress_;
  // Every control by its name in the table, in creation order.
  NamedWidgets controls_;
  // Set while the window applies changes, so that the controls' own change
  // signals are not handed back as the user's actions.
  bool applying_ = false;
  // Set inside closeEvent, which accepts the close when the logic lets the
  // window go, instead of closing it once more.
  bool inCloseEvent_ = false;
  bool closeAccepted_ = false;
  QWidget *gridEntry_ = nullptr;
  // Counts the device link's wake-ups (an eventfd) until the window's event
  // loop takes the reports; the device thread touches nothing else.
  int wakeCounter_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_FORM1_H
