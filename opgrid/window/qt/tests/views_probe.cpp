// SPDX-License-Identifier: MIT
// Loaded into the real opgrid (LD_PRELOAD) by program_file_e2e_test: once the
// window's caption names a program file, it writes what List1, List2 and
// Text3 show (and Text3 again after "Text des Listings") to the file named by
// OPGRID_VIEWS_OUT, one value a line with CR and LF escaped, and closes the
// window.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

namespace {

QByteArray Escaped(QString text) {
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));  // the text box keeps LF only
  QByteArray bytes = text.toUtf8();
  bytes.replace("\r", "\\r").replace("\n", "\\n");
  return bytes;
}

void Write(QWidget &window) {
  QFile out(QString::fromLocal8Bit(qgetenv("OPGRID_VIEWS_OUT")));
  if (!out.open(QIODevice::WriteOnly)) return;
  out.write("caption=" + window.windowTitle().toUtf8() + "\n");
  for (const char *name : {"List1", "List2"}) {
    auto *list = window.findChild<QAbstractItemView *>(QString::fromLatin1(name));
    if (list == nullptr) continue;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      out.write(QByteArray(name) + "=" + Escaped(list->model()->index(row, 0).data().toString()) + "\n");
    }
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    out.write(QByteArray(name) + ".selected=" +
              QByteArray::number(selected.isEmpty() ? -1 : selected.first().row()) + "\n");
  }
  auto *text = window.findChild<QPlainTextEdit *>(QStringLiteral("Text3"));
  auto *option = window.findChild<QAbstractButton *>(QStringLiteral("Option3"));
  if (text == nullptr || option == nullptr) return;
  out.write("Text3=" + Escaped(text->toPlainText()) + "\n");
  option->click();
  out.write("Text3.shown=" + Escaped(text->toPlainText()) + "\n");
}

void Start() {
  auto *timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, timer, [timer] {
    for (QWidget *window : QApplication::topLevelWidgets()) {
      if (window->objectName() != QStringLiteral("Form1") || !window->isVisible() ||
          !window->windowTitle().contains(QStringLiteral(".hex")))
        continue;
      timer->stop();
      Write(*window);
      window->close();
      return;
    }
  });
  timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
