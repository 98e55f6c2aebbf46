// SPDX-License-Identifier: MIT
#include "window/qt/toolkit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace opgrid::window {

namespace {

// The name Qt gives the threads of its global thread pool, as the system
// shows it (/proc/<pid>/task/<tid>/comm holds at most 15 characters).
constexpr const char *kPooledThreadName = "Thread (pooled)";

bool PooledThreadsRemain() {
  std::error_code error;
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == kPooledThreadName) return true;
  }
  return false;
}

// QtGui's raster engine splits large fills (a progress bar, for one) over
// Qt's global thread pool, whose threads are detached: once the application
// is gone they may still be ending after main has returned. A thread still
// ending when QtCore's static destructors delete its thread-data key never
// frees its thread data. Registered once QtCore is loaded, this runs before
// those destructors and gives the threads up to 2 s to be gone.
void AwaitPooledThreads() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (PooledThreadsRemain() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Qt's own texts (the file dialogs, the text boxes' context menus with their
// shortcuts, the standard buttons) in German, as the rest of the window is,
// whatever the locale. The file dialogs are Qt's own too: a desktop's native
// dialog (through a platform theme) would speak the desktop's language.
void LoadQtGermanTexts() {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QCoreApplication *application = QCoreApplication::instance();
  const QString name = QStringLiteral("qtbase_de");
  if (application->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly) != nullptr) return;
  auto *texts = new QTranslator(application);
  texts->setObjectName(name);
  if (texts->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(texts);
  } else {
    delete texts;
  }
}

}  // namespace

void PrepareToolkit() {
  static const bool awaitsPooledThreads = std::atexit(AwaitPooledThreads) == 0;
  (void)awaitsPooledThreads;
  LoadQtGermanTexts();
  // fontconfig would otherwise pick DejaVu Sans, whose wider glyphs do not fit
  // the grid's captions into their buttons.
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QString::fromLatin1(kSubstituteFamily));
  if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  QApplication::setFont(StandardFont());
}

QFont LayoutFont(const FontSpec &spec) {
  QFont font(FromUtf8(spec.family));
  font.setPixelSize(ScaleFont(spec.hundredthsOfPoint, kLayoutDpi));
  font.setBold(spec.bold);
  return font;
}

QFont StandardFont() {
  QFont font(QString::fromLatin1(kSubstituteFamily));
  font.setPixelSize(10);
  return font;
}

}  // namespace opgrid::window
