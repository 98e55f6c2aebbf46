// SPDX-License-Identifier: MIT
#include "window/qt/simulation_form.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <optional>
#include <string>

#include "window/layout_table.h"
#include "window/qt/controls.h"
#include "window/qt/toolkit.h"
#include "window/scoped_flag.h"

namespace opgrid::window {
namespace {

// The arrow keys without Shift, Ctrl or Alt (the keypad's flag aside).
std::optional<simulator::Key> ArrowKey(const QKeyEvent &event) {
  if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_Left: return simulator::Key::Left;
    case Qt::Key_Right: return simulator::Key::Right;
    case Qt::Key_Up: return simulator::Key::Up;
    case Qt::Key_Down: return simulator::Key::Down;
    default: return std::nullopt;
  }
}

QWidget *CreateControl(const simulator::ControlSpec &spec, QWidget *parent) {
  const QString caption = FromUtf8(spec.caption);
  switch (spec.kind) {
    case simulator::ControlKind::Label: {
      auto *label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case simulator::ControlKind::Lamp:
      return new Lamp(caption, parent);
    case simulator::ControlKind::PushButton:
    case simulator::ControlKind::ToggleButton: {
      auto *button = new QPushButton(caption, parent);
      button->setAutoDefault(false);
      button->setCheckable(spec.kind == simulator::ControlKind::ToggleButton);
      return button;
    }
    case simulator::ControlKind::OptionButton: {
      auto *option = new QRadioButton(caption, parent);
      option->setChecked(spec.markedAtStart);
      TabStopWhileMarked(option);
      return option;
    }
    case simulator::ControlKind::Frame:
      return new QGroupBox(caption, parent);
    case simulator::ControlKind::Bar: {
      auto *bar = new QProgressBar(parent);
      bar->setRange(0, simulator::kLevelMaximum);
      bar->setTextVisible(false);
      return bar;
    }
    case simulator::ControlKind::Slider: {
      auto *slider = new QSlider(Qt::Horizontal, parent);
      slider->setRange(0, simulator::kLevelMaximum);
      slider->setPageStep(1);
      slider->setTickPosition(QSlider::TicksBelow);
      slider->setTickInterval(1);
      return slider;
    }
    case simulator::ControlKind::ListBox:
      return new LineList(parent);
  }
  return nullptr;
}

}  // namespace

SimulationForm::SimulationForm(simulator::SimulationLogic &logic, SimulationClock clock, const QWidget &beside)
    : logic_(logic), ticks_(std::move(clock)), beside_(beside) {
  setObjectName(QStringLiteral("Simulation"));
  setWindowTitle(FromUtf8(simulator::kSimulationCaption));
  setWindowIcon(beside.windowIcon());
  setFont(StandardFont());
  setFixedSize(ScaleTwips(simulator::kClientWidthTwips, kLayoutDpi),
               ScaleTwips(simulator::kClientHeightTwips, kLayoutDpi));
  BuildControls();
  SetTabOrder();
  BuildShortcuts();
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(simulator::kTickInterval);
  connect(&timer_, &QTimer::timeout, this, [this] { Apply(logic_.Tick(ticks_.Tick())); });
  Apply(logic_.CurrentState());
}

void SimulationForm::BuildControls() {
  for (const simulator::ControlSpec &spec : simulator::SimulationControls()) {
    QWidget *parent = spec.parent.empty() ? this : controls_.As<QWidget>(spec.parent);
    QWidget *control = CreateControl(spec, parent);
    control->setObjectName(FromUtf8(spec.name));
    controls_.Add(spec.name, control);
    const PixelRect rect = ScaleRect(spec.rect, kLayoutDpi);
    control->setGeometry(rect.left, rect.top, rect.width, rect.height);
    if (spec.font) control->setFont(LayoutFont(*spec.font));
    if (!spec.accessibleName.empty()) control->setAccessibleName(FromUtf8(spec.accessibleName));
    if (spec.accessKey != 0) control->setAccessibleDescription(QString::fromStdString(AccessKeyText(spec.accessKey)));
    ConnectControl(spec, control);
  }
}

void SimulationForm::ConnectControl(const simulator::ControlSpec &spec, QWidget *control) {
  const std::string_view name = spec.name;
  control->installEventFilter(this);
  if (auto *button = qobject_cast<QAbstractButton *>(control)) {
    connect(button, &QAbstractButton::clicked, this, [this, name] { Perform(simulator::ClickAction(name)); });
  }
  if (auto *slider = qobject_cast<QSlider *>(control)) {
    connect(slider, &QSlider::valueChanged, this, [this, name](int value) {
      if (!applying_) Perform(simulator::SlideAction(name, value));
    });
  }
}

void SimulationForm::BuildShortcuts() {
  // Alt with each access key: a shortcut of the window, shown nowhere, so
  // that the captions keep their looks.
  for (const simulator::ControlSpec &spec : simulator::SimulationControls()) {
    if (spec.accessKey == 0) continue;
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(spec.accessKey)), this);
    connect(shortcut, &QShortcut::activated, this,
            [this, letter = spec.accessKey] { Perform(simulator::AccessKeyAction(letter)); });
  }
}

void SimulationForm::SetTabOrder() { controls_.ChainTabOrder(simulator::SimulationTabOrder()); }

void SimulationForm::Show() {
  // The frame's margins are the main window's; the first placement of a
  // window without a desktop has none.
  const QRect main = beside_.frameGeometry();
  const QSize margins = main.size() - beside_.size();
  const QScreen *screen = beside_.screen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : main;
  const simulator::ScreenRect placed =
      simulator::PlaceBeside({main.left(), main.top(), main.width(), main.height()}, width() + margins.width(),
                             height() + margins.height(), {work.left(), work.top(), work.width(), work.height()});
  move(placed.left, placed.top);
  show();
  Raise();
}

void SimulationForm::Raise() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

bool SimulationForm::eventFilter(QObject *watched, QEvent *event) {
  // The arrow keys go to the logic first: it takes those among the speeds.
  if (event->type() == QEvent::KeyPress) {
    const std::optional<simulator::Key> key = ArrowKey(*static_cast<QKeyEvent *>(event));
    const std::string_view name = key ? controls_.NameOf(watched) : std::string_view();
    if (!name.empty()) {
      const simulator::Changes changes = logic_.Perform(simulator::KeyAction(name, *key));
      Apply(changes);
      if (!changes.passOn) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SimulationForm::closeEvent(QCloseEvent *event) {
  Apply(logic_.Perform(simulator::CloseAction()));
  event->accept();
}

void SimulationForm::Perform(const simulator::Action &action) { Apply(logic_.Perform(action)); }

void SimulationForm::Apply(const simulator::Changes &changes) {
  const ScopedFlag applying(applying_);
  for (const simulator::Change &change : changes.changes) ApplyOne(change);
}

void SimulationForm::ApplyOne(const simulator::Change &change) {
  using Kind = simulator::Change::Kind;
  switch (change.kind) {
    case Kind::SetText: {
      QWidget *control = controls_.As<QWidget>(change.control);
      if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(FromUtf8(change.text));
      } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(FromUtf8(change.text));
      }
      break;
    }
    case Kind::SetOn: {
      QWidget *control = controls_.As<QWidget>(change.control);
      if (auto *lamp = qobject_cast<Lamp *>(control)) {
        lamp->SetLit(change.on);
      } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setChecked(change.on);
      }
      break;
    }
    case Kind::SetValue: {
      QWidget *control = controls_.As<QWidget>(change.control);
      if (auto *bar = qobject_cast<QProgressBar *>(control)) {
        bar->setValue(change.value);
      } else if (auto *slider = qobject_cast<QSlider *>(control)) {
        slider->setValue(change.value);
      }
      break;
    }
    case Kind::SetEnabled:
      controls_.As<QWidget>(change.control)->setEnabled(change.on);
      break;
    case Kind::SetLines: {
      LineListModel &lines = controls_.As<LineList>(change.control)->Lines();
      lines.Clear();
      for (const std::string &line : change.lines) lines.Append(FromUtf8(line));
      break;
    }
    case Kind::MarkLine: {
      auto *list = controls_.As<LineList>(change.control);
      if (!change.line || *change.line >= list->count()) {
        list->selectionModel()->clearSelection();
        break;
      }
      const QModelIndex index = list->Lines().index(*change.line);
      list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      list->scrollTo(index);
      break;
    }
    case Kind::Focus:
      controls_.As<QWidget>(change.control)->setFocus(Qt::ShortcutFocusReason);
      break;
    case Kind::SetTimer:
      if (!change.on) {
        timer_.stop();
      } else if (!timer_.isActive()) {
        ticks_.Start();
        timer_.start();
      }
      break;
  }
}

}  // namespace opgrid::window
