// SPDX-License-Identifier: MIT
// The modal progress dialog of the long device operations (page selection,
// transfer): the title, the text and the bar from the device link's progress
// model, and "Abbrechen".
#ifndef OPGRID_WINDOW_QT_PROGRESS_DIALOG_H
#define OPGRID_WINDOW_QT_PROGRESS_DIALOG_H

#include <QDialog>
#include <functional>

#include "window/device_texts.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace opgrid::window {

// Over its window, shown at once without a delay, while the window takes no
// input (see Form1::ShowBusy); it neither closes nor resets itself.
// "Abbrechen", the close box and Esc call `cancel`; the dialog stays up until
// its owner removes it. F5, which works beside any operation, goes to
// `pressF5` (the window's logic), as it would in the window itself.
class ProgressDialog final : public QDialog {
 public:
  ProgressDialog(QWidget *window, std::function<void()> cancel, std::function<void()> pressF5);

  // Shows `progress`; "Abbrechen" can be clicked while `cancelEnabled`.
  void Show(const Progress &progress, bool cancelEnabled);

  QLabel *Text() const { return text_; }
  QProgressBar *Bar() const { return bar_; }
  QPushButton *CancelButton() const { return cancelButton_; }

 protected:
  void reject() override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  std::function<void()> cancel_;
  std::function<void()> pressF5_;
  QLabel *text_;
  QProgressBar *bar_;
  QPushButton *cancelButton_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_PROGRESS_DIALOG_H
