// Form1, the program's one window, drawn with Qt Widgets from the layout
// table. It holds no logic: each control event calls one operation of the
// program model or of the device panel, and the window follows the model one
// change at a time through ListingObserver.
#ifndef OPGRID_WINDOW_FORM1_H
#define OPGRID_WINDOW_FORM1_H

#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

#include "devicelink/device_panel.h"
#include "editor/instruction_catalogue.h"
#include "editor/program_listing.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace opgrid::window {

class LineList;

class Form1 : public QWidget, public devicelink::DeviceView, public editor::ListingObserver {
  Q_OBJECT

 public:
  // Call PrepareToolkit() before. The window observes `listing` until it is
  // destroyed; `listing` must outlive it.
  explicit Form1(editor::ProgramListing &listing, QWidget *parent = nullptr);
  ~Form1() override;

  // The operations behind the device panel's buttons and the window's
  // closing; without a panel those do nothing. The panel must stay alive
  // while it is set.
  void SetDevicePanel(devicelink::DevicePanel *panel) { panel_ = panel; }

  // DeviceView
  std::string PortNumberText() const override;
  std::string PageCountText() const override;
  void SetPortStateCaption(std::string_view caption) override;
  void SetOutputsCaption(std::string_view caption) override;
  void ShowMessage(std::string_view text) override;
  bool Ask(std::string_view question) override;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  // ListingObserver
  void LineAppended(int index, const std::string &listingLine, const std::string &byteEntry) override;
  void LastLineRemoved(int index) override;
  void AllLinesRemoved() override;
  void SelectionChanged(std::optional<int> line) override;
  void ListingTextAppended(std::string_view text) override;
  void ListingTextReplaced(const std::string &text) override;
  void ViewChanged(editor::View view) override;

  void BuildControls();
  void BuildGrid();
  void Connect();
  void AlignColumnDigits();
  void CentreOnScreen();
  void FollowModel();

  void InstructionClicked(const editor::CatalogueEntry &entry);
  void ListingSelectionChanged();
  void ListingTextEdited();
  void CallPanel(void (devicelink::DevicePanel::*operation)());

  template <typename Widget>
  Widget *Control(std::string_view name) const;

  editor::ProgramListing &listing_;
  devicelink::DevicePanel *panel_ = nullptr;
  // Set while the window applies a change of the model to its controls, so
  // that the controls' own change signals are not handed back to the model.
  bool followingModel_ = false;

  LineList *list1_ = nullptr;
  LineList *list2_ = nullptr;
  QPlainTextEdit *text3_ = nullptr;
  QLineEdit *text2_ = nullptr;
  QLineEdit *text4_ = nullptr;
  QLabel *label11_ = nullptr;
  QLabel *label21_ = nullptr;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_FORM1_H
