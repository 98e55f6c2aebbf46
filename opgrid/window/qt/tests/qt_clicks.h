// SPDX-License-Identifier: MIT
// A click on a button of a Qt window as the user makes it, for the drivers
// of the behaviour suites.
#ifndef OPGRID_WINDOW_QT_TESTS_QT_CLICKS_H
#define OPGRID_WINDOW_QT_TESTS_QT_CLICKS_H

#include <QAbstractButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

namespace window_test {

// A left click on `button` through the toolkit's own event handling; its
// handler has run on return. An option button takes clicks on its mark and
// its caption only: it is clicked on its mark.
inline void ClickButton(QAbstractButton *button) {
  QPoint at = button->rect().center();
  if (auto *option = qobject_cast<QRadioButton *>(button)) {
    QStyleOptionButton styleOption;
    styleOption.initFrom(option);
    at = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &styleOption, option).center();
  }
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace window_test

#endif  // OPGRID_WINDOW_QT_TESTS_QT_CLICKS_H
