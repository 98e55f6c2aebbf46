// SPDX-License-Identifier: MIT
// The modal progress dialog of the long device operations (page selection,
// transfer): the title, the text and the bar from the device link's progress
// model, and "Abbrechen".
#ifndef OPGRID_WINDOW_QT_PROGRESS_DIALOG_H
#define OPGRID_WINDOW_QT_PROGRESS_DIALOG_H

#include <QDialog>
#include <functional>

#include "devicelink/device_panel.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace opgrid::window {

// Over its window, shown at once without a delay, while the window takes no
// input (see Form1::ShowBusy); it neither closes nor resets itself. "Abbrechen", the close box and Esc all
// call `cancel` once and leave the dialog up, its button disabled, until
// the owner removes it when the operation has stopped.
class ProgressDialog final : public QDialog {
 public:
  ProgressDialog(QWidget *window, std::function<void()> cancel);

  void Show(const devicelink::Progress &progress);

  QLabel *Text() const { return text_; }
  QProgressBar *Bar() const { return bar_; }
  QPushButton *CancelButton() const { return cancelButton_; }

 protected:
  void reject() override;

 private:
  std::function<void()> cancel_;
  QLabel *text_;
  QProgressBar *bar_;
  QPushButton *cancelButton_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_PROGRESS_DIALOG_H
