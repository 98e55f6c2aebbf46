// SPDX-License-Identifier: MIT
// The QApplication that a GoogleTest program of the Qt window needs, made
// once for all its tests (offscreen unless the run chose a platform), with
// the toolkit prepared as the program prepares it.
#ifndef OPGRID_WINDOW_QT_TESTS_QT_APPLICATION_H
#define OPGRID_WINDOW_QT_TESTS_QT_APPLICATION_H

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

#include "window/qt/toolkit.h"

namespace window_test {

class QtApplication final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setApplicationName(QString::fromLatin1(name_));
    application_ = std::make_unique<QApplication>(argc_, argv_);
    opgrid::window::PrepareToolkit();
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[7] = "opgrid";
  char *argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

}  // namespace window_test

#endif  // OPGRID_WINDOW_QT_TESTS_QT_APPLICATION_H
