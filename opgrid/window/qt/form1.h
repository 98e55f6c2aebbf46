// SPDX-License-Identifier: MIT
// Form1, the program's one window, drawn with Qt Widgets from the layout
// table. It holds no logic: it creates the controls from the table, turns
// their events into actions for WindowLogic and applies the changes that
// come back.
#ifndef OPGRID_WINDOW_QT_FORM1_H
#define OPGRID_WINDOW_QT_FORM1_H

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/window_logic.h"

class QMenu;

namespace opgrid::window {

class ProgressDialog;

class Form1 : public QWidget, private Surface, private FileDialogs {
  Q_OBJECT

 public:
  // Call PrepareToolkit() before. The window is the surface of `logic` until
  // it is destroyed; `logic` must outlive it.
  explicit Form1(WindowLogic &logic, QWidget *parent = nullptr);
  ~Form1() override;

  // Hands `action` to the logic and applies what it changed.
  void Perform(const Action &action);

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  // A single local file dropped on the window is opened.
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  // Surface
  std::string LocalText(std::string_view control) const override;
  void Apply(const Changes &changes) override;
  void ShowMessage(std::string_view text) override;
  bool Ask(std::string_view question) override;
  void Post(std::function<void()> task) override;
  void ShowBusy(bool busy) override;
  void ShowProgress(const devicelink::Progress &progress) override;
  void HideProgress() override;
  void CloseNow() override;

  // FileDialogs
  SaveAnswer AskSaveChanges(std::string_view question) override;
  std::optional<std::filesystem::path> AskOpenFileName(const editor::FileType &type) override;
  std::optional<std::filesystem::path> AskSaveFileName(const editor::FileType &type,
                                                       const std::filesystem::path &suggested) override;

  void BuildControls();
  void BuildFileShortcuts();
  // The context menu of a listing box at `globalPos`: `menu` (the text box's
  // own commands, or empty) followed by the file commands.
  void ShowFileMenu(QMenu *menu, const QPoint &globalPos);
  void BuildGrid();
  void ConnectControl(const ControlSpec &spec, QWidget *control);
  void SpaceColumnDigits();
  void SetTabOrder();
  void SetUpKeyboard();
  void NameForScreenReaders();
  // Alt with `accessKey`: clicks the shown button or option of that key, or
  // puts the focus into the shown list or text box.
  void UseAccessKey(char accessKey);
  // The grid button that the Tab key enters the grid at becomes `button`.
  void SetGridEntry(QWidget *button);
  void CentreOnScreen();
  void ApplyOne(const Change &change);

  template <typename Widget>
  Widget *Control(std::string_view name) const;

  class InputBlocker;

  WindowLogic &logic_;
  // Installed while the window is busy.
  std::unique_ptr<InputBlocker> blocker_;
  // The progress dialog while it is shown.
  QPointer<ProgressDialog> progress_;
  // Every control by its name in the table, in creation order.
  std::vector<std::pair<std::string_view, QWidget *>> controls_;
  // Set while the window applies changes, so that the controls' own change
  // signals are not handed back as the user's actions.
  bool applying_ = false;
  QWidget *gridEntry_ = nullptr;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_FORM1_H
