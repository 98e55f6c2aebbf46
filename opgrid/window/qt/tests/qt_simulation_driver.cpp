// SPDX-License-Identifier: MIT
#include "qt_simulation_driver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QtTest>
#include <gtest/gtest.h>

#include <chrono>

#include "qt_clicks.h"
#include "window/qt/controls.h"
#include "window/qt/simulation_form.h"
#include "window/qt/toolkit.h"

namespace window_test {
namespace {

using opgrid::window::FromUtf8;
using opgrid::window::PixelRect;
using opgrid::window::SimulationForm;
using Clock = std::chrono::steady_clock;

class QtSimulationDriver final : public SimulationDriver {
 public:
  explicit QtSimulationDriver(opgrid::window::QtWindow &window) : window_(window) {
    window_.Simulation().SetClock([now = now_] { return *now; });
  }

  bool IsOpen() const override {
    SimulationForm *form = window_.Simulation().Shown();
    return form != nullptr && form->isVisible();
  }
  int WindowsShown() const override {
    int shown = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<SimulationForm *>(widget) != nullptr && widget->isVisible()) ++shown;
    }
    return shown;
  }
  bool InFront() const override {
    return IsOpen() && QTest::qWaitFor([&] { return QApplication::activeWindow() == Form(); }, 5000);
  }
  std::string Caption() const override { return Form()->windowTitle().toStdString(); }
  PixelRect ClientArea() const override { return {0, 0, Form()->width(), Form()->height()}; }
  PixelRect RectOf(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return {};
    const QPoint at = widget->mapTo(Form(), QPoint(0, 0));
    return {at.x(), at.y(), widget->width(), widget->height()};
  }
  void Close() override { Form()->close(); }

  void Click(std::string_view control) override {
    auto *button = Find<QAbstractButton>(control);
    if (button == nullptr) return;
    EXPECT_TRUE(button->isEnabled()) << control << " is clicked while it cannot be";
    ClickButton(button);
  }
  void Slide(std::string_view slider, int value) override {
    if (auto *widget = Find<QSlider>(slider)) widget->setValue(value);
  }

  std::string Text(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    if (auto *label = qobject_cast<QLabel *>(widget)) return label->text().toStdString();
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) return button->text().toStdString();
    return {};
  }
  bool On(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    if (auto *lamp = qobject_cast<opgrid::window::Lamp *>(widget)) return lamp->Lit();
    auto *button = qobject_cast<QAbstractButton *>(widget);
    return button != nullptr && button->isChecked();
  }
  int Value(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    if (auto *bar = qobject_cast<QProgressBar *>(widget)) return bar->value();
    if (auto *slider = qobject_cast<QSlider *>(widget)) return slider->value();
    return -1;
  }
  bool Enabled(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    return widget != nullptr && widget->isEnabled();
  }
  std::vector<std::string> Lines() const override {
    std::vector<std::string> lines;
    if (auto *list = Find<opgrid::window::LineList>("Listing")) {
      for (int row = 0; row < list->count(); ++row) lines.push_back(list->LineAt(row).toStdString());
    }
    return lines;
  }
  std::optional<int> MarkedLine() const override {
    auto *list = Find<opgrid::window::LineList>("Listing");
    if (list == nullptr) return std::nullopt;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    EXPECT_EQ(rows.size(), 1);
    return rows.first().row();
  }

  bool Tick(std::chrono::microseconds elapsed) override {
    SimulationForm *form = Form();
    if (form == nullptr || !form->Ticking()) return false;
    *now_ += elapsed;
    return QTest::qWaitFor([&] { return form->LastTick() == *now_; }, 20000);
  }

  void Press(Key key) override {
    static const Qt::Key kKeys[] = {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Left, Qt::Key_Right};
    QTest::keyClick(Target(), kKeys[static_cast<int>(key)]);
  }
  void PressAlt(char letter) override {
    QTest::keyClick(Target(), static_cast<Qt::Key>(letter), Qt::AltModifier);
  }
  std::string Focused() const override {
    QWidget *focus = QApplication::focusWidget();
    return focus == nullptr || focus->window() != Form() ? std::string() : focus->objectName().toStdString();
  }
  std::vector<std::string> TabChain() const override {
    std::vector<std::string> chain;
    QWidget *form = Form();
    for (QWidget *widget = form->nextInFocusChain(); widget != form; widget = widget->nextInFocusChain()) {
      if (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty()) continue;
      chain.push_back(widget->objectName().toStdString());
    }
    return chain;
  }

  std::string AccessibleName(std::string_view control) const override {
    QAccessibleInterface *accessible = Accessible(control);
    return accessible == nullptr ? std::string() : accessible->text(QAccessible::Name).toStdString();
  }
  Role AccessibleRole(std::string_view control) const override {
    QAccessibleInterface *accessible = Accessible(control);
    if (accessible == nullptr) return Role::Other;
    switch (accessible->role()) {
      case QAccessible::StaticText: return Role::StaticText;
      case QAccessible::Button: return Role::PushButton;
      case QAccessible::CheckBox: return Role::ToggleButton;
      case QAccessible::RadioButton: return Role::OptionButton;
      case QAccessible::ProgressBar: return Role::ProgressBar;
      case QAccessible::Slider: return Role::Slider;
      case QAccessible::List: return Role::List;
      default: return Role::Other;
    }
  }
  bool AccessiblyChecked(std::string_view control) const override {
    QAccessibleInterface *accessible = Accessible(control);
    return accessible != nullptr && accessible->state().checked;
  }
  std::optional<std::vector<std::string>> AccessibleListItems(std::string_view control) const override {
    QAccessibleInterface *accessible = Accessible(control);
    if (accessible == nullptr || accessible->role() != QAccessible::List) return std::nullopt;
    std::vector<std::string> items;
    for (int i = 0; i < accessible->childCount(); ++i) {
      if (QAccessibleInterface *item = accessible->child(i)) items.push_back(item->text(QAccessible::Name).toStdString());
    }
    return items;
  }

 private:
  SimulationForm *Form() const {
    SimulationForm *form = window_.Simulation().Shown();
    EXPECT_NE(form, nullptr) << "the simulation window is not open";
    return form;
  }
  template <typename Widget>
  Widget *Find(std::string_view name) const {
    SimulationForm *form = Form();
    auto *widget = form == nullptr ? nullptr : form->findChild<Widget *>(FromUtf8(name));
    EXPECT_NE(widget, nullptr) << "no control " << name << " of the expected kind";
    return widget;
  }
  QWidget *Target() const {
    QWidget *focus = QApplication::focusWidget();
    return focus != nullptr && focus->window() == Form() ? focus : Form();
  }
  QAccessibleInterface *Accessible(std::string_view control) const {
    QWidget *widget = Find<QWidget>(control);
    return widget == nullptr ? nullptr : QAccessible::queryAccessibleInterface(widget);
  }

  opgrid::window::QtWindow &window_;
  std::shared_ptr<Clock::time_point> now_ = std::make_shared<Clock::time_point>();
};

}  // namespace

std::unique_ptr<SimulationDriver> MakeQtSimulationDriver(opgrid::window::QtWindow &window) {
  return std::make_unique<QtSimulationDriver>(window);
}

}  // namespace window_test
