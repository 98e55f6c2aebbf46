// The behaviour suite's driver for the Qt window, offscreen: clicks and keys
// go through QTest into the widgets' own event handling.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>
#include <gtest/gtest.h>
#include <memory>

#include "../../tests/renderer_driver.h"
#include "window/qt/controls.h"
#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

namespace window_test {
namespace {

using opgrid::window::LineList;
using opgrid::window::PixelRect;

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The application lives from before the first test to after the last, and
// ends before the program's static objects do.
class Application final : public ::testing::Environment {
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

[[maybe_unused]] ::testing::Environment *const kApplication = ::testing::AddGlobalTestEnvironment(new Application);

class QtDriver final : public RendererDriver {
 public:
  QtDriver()
      : window_([this](opgrid::devicelink::DeviceView &, const opgrid::editor::ProgramListing &) {
          auto panel = std::make_unique<RecordingPanel>();
          panel_ = panel.get();
          return panel;
        }) {
    window_.Window().show();
    if (!QTest::qWaitForWindowExposed(&window_.Window())) ADD_FAILURE() << "the window was never shown";
  }

  void Click(std::string_view control) override {
    auto *button = Find<QAbstractButton>(control);
    if (button == nullptr) return;
    QPoint at = button->rect().center();
    if (auto *option = qobject_cast<QRadioButton *>(button)) {
      // An option button takes clicks on its mark and its caption only.
      QStyleOptionButton styleOption;
      styleOption.initFrom(option);
      at = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &styleOption, option).center();
    }
    EXPECT_TRUE(button->isVisible()) << control << " is clicked while hidden";
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
  }

  void ClickLine(std::string_view control, int line) override {
    auto *list = Find<LineList>(control);
    if (list == nullptr) return;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(line, 0)).center());
  }

  void Type(std::string_view control, std::string_view text) override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return;
    if (auto *box = qobject_cast<QPlainTextEdit *>(widget)) box->selectAll();
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) edit->selectAll();
    for (const QChar character : FromUtf8(text)) {
      if (character == QLatin1Char('\r')) continue;
      if (character == QLatin1Char('\n')) {
        QTest::keyClick(widget, Qt::Key_Return);
      } else {
        QTest::keyClicks(widget, QString(character));
      }
    }
  }

  void Close() override { window_.Window().close(); }

  std::vector<std::string> Lines(std::string_view control) const override {
    std::vector<std::string> lines;
    if (auto *list = Find<LineList>(control)) {
      for (int row = 0; row < list->count(); ++row) lines.push_back(list->LineAt(row).toStdString());
    }
    return lines;
  }

  std::optional<int> SelectedLine(std::string_view control) const override {
    auto *list = Find<LineList>(control);
    if (list == nullptr) return std::nullopt;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    EXPECT_EQ(rows.size(), 1) << control;
    return rows.first().row();
  }

  std::string Text(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    QString text;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
      text = label->text();
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
      text = button->text();
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
      text = edit->text();
    } else if (auto *box = qobject_cast<QPlainTextEdit *>(widget)) {
      // The text box keeps LF only; the listing text breaks lines with CR LF.
      text = box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
      text = frame->title();
    }
    return text.toStdString();
  }

  bool Visible(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    return widget != nullptr && widget->isVisible();
  }

  bool Marked(std::string_view option) const override {
    auto *button = Find<QRadioButton>(option);
    return button != nullptr && button->isChecked();
  }

  std::string Caption() const override { return window_.Window().windowTitle().toStdString(); }

  PixelRect ClientArea() const override {
    const QRect area = window_.Window().rect();
    return {area.left(), area.top(), area.width(), area.height()};
  }

  PixelRect RectOf(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return {};
    const QPoint at = widget->mapTo(&window_.Window(), QPoint(0, 0));
    return {at.x(), at.y(), widget->width(), widget->height()};
  }

  DrawnFont FontOf(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return {};
    const QFont font = widget->font();
    return {font.family().toStdString(), font.pixelSize(), font.bold()};
  }

  int Dpi() const override { return opgrid::window::kLayoutDpi; }

  DrawnFont StandardFont() const override {
    const QFont font = opgrid::window::StandardFont();
    return {font.family().toStdString(), font.pixelSize(), font.bold()};
  }

  std::vector<std::string> TabChain() const override {
    std::vector<std::string> chain;
    QWidget *form = &window_.Window();
    for (QWidget *widget = form->nextInFocusChain(); widget != form; widget = widget->nextInFocusChain()) {
      if ((widget->focusPolicy() & Qt::TabFocus) == 0 || widget->objectName().isEmpty()) continue;
      chain.push_back(widget->objectName().toStdString());
    }
    return chain;
  }

  const std::vector<std::string> &DeviceCalls() const override { return panel_->calls; }

 private:
  template <typename Widget>
  Widget *Find(std::string_view name) const {
    auto *widget = window_.Window().findChild<Widget *>(FromUtf8(name));
    EXPECT_NE(widget, nullptr) << "no control " << name << " of the expected kind";
    return widget;
  }

  RecordingPanel *panel_ = nullptr;
  mutable opgrid::window::QtWindow window_;
};

}  // namespace

std::unique_ptr<RendererDriver> MakeRendererDriver() {
  return std::make_unique<QtDriver>();
}

}  // namespace window_test
