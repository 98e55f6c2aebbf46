// SPDX-License-Identifier: MIT
// Qt's own texts in the window are German whatever the locale (CTest runs
// this with LC_ALL=en_US.UTF-8): the buttons and labels of Qt's file dialog,
// and the text box's standard context menu with its shortcuts.
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qt_application.h"

namespace {

[[maybe_unused]] ::testing::Environment *const kApplication =
    ::testing::AddGlobalTestEnvironment(new window_test::QtApplication);

std::string Joined(const QStringList &texts) { return texts.join(QStringLiteral(" | ")).toStdString(); }

std::string ButtonTexts(const QFileDialog &dialog) {
  QStringList texts;
  if (const auto *box = dialog.findChild<QDialogButtonBox *>()) {
    for (const QAbstractButton *button : box->buttons()) texts << button->text();
  }
  return Joined(texts);
}

std::string LabelTexts(const QFileDialog &dialog) {
  QStringList texts;
  for (const QLabel *label : dialog.findChildren<QLabel *>()) texts << label->text();
  return Joined(texts);
}

TEST(QtTexts, FileDialogsAreGerman) {
  struct Row {
    const char *name;
    QFileDialog::AcceptMode mode;
    std::string buttons;
  };
  const Row rows[] = {
      {"open", QFileDialog::AcceptOpen, "&Öffnen | Abbrechen"},
      {"save", QFileDialog::AcceptSave, "S&peichern | Abbrechen"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QFileDialog dialog;
    dialog.setAcceptMode(row.mode);
    EXPECT_EQ(ButtonTexts(dialog), row.buttons);
    EXPECT_EQ(LabelTexts(dialog), "Suchen in: | Datei&name: | Dateien des Typs:");
  }
}

TEST(QtTexts, TextBoxMenuIsGermanWithGermanShortcuts) {
  QPlainTextEdit box;
  box.setPlainText(QStringLiteral("10  Port=0"));
  box.selectAll();
  const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
  QStringList texts;
  for (const QAction *action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  EXPECT_EQ(Joined(texts),
            "&Rückgängig\tStrg+Z | Wieder&herstellen\tStrg+Y | &Ausschneiden\tStrg+X | &Kopieren\tStrg+C | "
            "Einf&ügen\tStrg+V | Löschen | Alles auswählen\tStrg+A");
}

}  // namespace
