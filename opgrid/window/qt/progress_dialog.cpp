// SPDX-License-Identifier: MIT
#include "window/qt/progress_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "window/layout_table.h"
#include "window/qt/toolkit.h"

namespace opgrid::window {

ProgressDialog::ProgressDialog(QWidget *window, std::function<void()> cancel, std::function<void()> pressF5)
    : QDialog(window, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      cancel_(std::move(cancel)),
      pressF5_(std::move(pressF5)),
      text_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(FromUtf8(kProgressCancelCaption), this)) {
  setObjectName(QStringLiteral("Progress"));
  // Modal in effect: it stays over its window, which drops the user's input
  // while the operation runs. Qt's own modality is not used, because it also
  // swallows the window's close request, and closing the window must stop
  // the operation and end the program.
  setWindowModality(Qt::NonModal);
  text_->setObjectName(QStringLiteral("ProgressText"));
  text_->setTextFormat(Qt::PlainText);
  // Wide enough for "Byte 32767 von 32768 – noch 59:59 min" without resizing.
  text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QStringLiteral("Byte 32767 von 32768 – noch 59:59 min")) + 16);
  bar_->setObjectName(QStringLiteral("ProgressBar"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  cancelButton_->setObjectName(QStringLiteral("ProgressCancel"));
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ProgressDialog::Show(const Progress &progress, bool cancelEnabled) {
  setWindowTitle(FromUtf8(progress.title));
  text_->setText(FromUtf8(progress.text));
  bar_->setValue(progress.percent);
  cancelButton_->setEnabled(cancelEnabled);
  if (!isVisible()) show();
}

void ProgressDialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F5 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && pressF5_) {
    pressF5_();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ProgressDialog::reject() {
  // Stays up: the owner removes it once the operation has stopped.
  if (cancel_) cancel_();
}

}  // namespace opgrid::window
