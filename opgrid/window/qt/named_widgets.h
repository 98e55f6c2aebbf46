// SPDX-License-Identifier: MIT
// The widgets of a window by their names in its layout table, each found as
// the kind of widget that the table made it.
#ifndef OPGRID_WINDOW_QT_NAMED_WIDGETS_H
#define OPGRID_WINDOW_QT_NAMED_WIDGETS_H

#include <QWidget>
#include <QtGlobal>
#include <string_view>
#include <vector>

#include "window/named_controls.h"

namespace opgrid::window {

class NamedWidgets : public NamedControls<QWidget *> {
 public:
  // The widget `name` as a `Widget`. The program stops where there is none
  // of that kind: the table and the renderer disagree.
  template <typename Widget>
  Widget *As(std::string_view name) const {
    if (auto *widget = qobject_cast<Widget *>(Find(name))) return widget;
    qFatal("the window has no control %.*s of the expected kind", int(name.size()), name.data());
  }

  // The Tab key goes through the widgets named in `order`, in that order.
  void ChainTabOrder(const std::vector<std::string_view> &order) const {
    QWidget *previous = nullptr;
    for (const std::string_view name : order) {
      QWidget *control = As<QWidget>(name);
      if (previous != nullptr) QWidget::setTabOrder(previous, control);
      previous = control;
    }
  }
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_NAMED_WIDGETS_H
