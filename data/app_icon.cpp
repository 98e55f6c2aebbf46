// SPDX-License-Identifier: MIT
#include "app_icon.h"

#include <QString>

namespace opgrid {

QIcon AppIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // One arg() call replaces both %1 marks, so 16 gives 16x16; a size added here needs its own
    // PNG resource.
    icon.addFile(QStringLiteral(":/org.opgrid.opgrid/hicolor/%1x%1/apps/org.opgrid.opgrid.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

}  // namespace opgrid
