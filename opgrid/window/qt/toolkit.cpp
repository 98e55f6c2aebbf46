// SPDX-License-Identifier: MIT
#include "window/qt/toolkit.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace opgrid::window {

void PrepareToolkit() {
  // fontconfig would otherwise pick DejaVu Sans, whose wider glyphs do not fit
  // the grid's captions into their buttons.
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QString::fromLatin1(kSubstituteFamily));
  if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  QApplication::setFont(StandardFont());
}

QFont StandardFont() {
  QFont font(QString::fromLatin1(kSubstituteFamily));
  font.setPixelSize(10);
  return font;
}

}  // namespace opgrid::window
