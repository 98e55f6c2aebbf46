// SPDX-License-Identifier: MIT
// The main window drawn with the system's own controls: a renderer of the
// layout table. It creates the controls from the table, turns their
// notifications into actions for WindowLogic and applies the changes that
// come back.
#ifndef OPGRID_WINDOW_WIN32_FORM_H
#define OPGRID_WINDOW_WIN32_FORM_H

#include <windows.h>
// After windows.h: NMTTDISPINFOW.
#include <commctrl.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/layout_table.h"
#include "window/win32/accessible_names.h"
#include "window/win32/window_plumbing.h"
#include "window/window_logic.h"

namespace opgrid::window::win32 {

// The font of the controls that have none of their own in the layout table.
inline constexpr FontSpec kStandardFont{"MS Sans Serif", 825, false};

// Declares the process aware of the system's DPI, so that the window is laid
// out in real pixels instead of being stretched by the system. Call before
// the first window exists, in a program without opgrid.exe's manifest (which
// declares it for opgrid.exe itself): the tests and the screenshot tool.
void DeclareDpiAware();

// The height of one line of text in `font`, in pixels.
int LineHeight(HFONT font);
// The font that a layout table names, at `dpi`; the caller deletes it.
HFONT CreateLayoutFont(const FontSpec &spec, int dpi);

// The fonts that a window's layout table names, each made once, when first
// asked for, and deleted with the window's LayoutFonts.
class LayoutFonts {
 public:
  LayoutFonts() = default;
  ~LayoutFonts();
  LayoutFonts(const LayoutFonts &) = delete;
  LayoutFonts &operator=(const LayoutFonts &) = delete;

  // `font` at `dpi`; none: the window's standard font.
  HFONT For(const std::optional<FontSpec> &font, int dpi);

 private:
  std::vector<std::pair<FontSpec, HFONT>> fonts_;
};

class Form final : private FileDialogs {
 public:
  // Called once the window has been destroyed.
  using Destroyed = std::function<void()>;

  // Builds the window with all its controls, centred on the work area and
  // still hidden. The window shows the file dialogs of `logic` until it is
  // destroyed; `logic` must outlive it.
  explicit Form(WindowLogic &logic, Destroyed destroyed = {});
  ~Form();
  Form(const Form &) = delete;
  Form &operator=(const Form &) = delete;

  void Show(int showCommand);
  // Routes a queued message to the keyboard navigation of the progress
  // dialog, drops the user's input meant for the window's controls while it
  // is busy (the keys that the logic takes aside), then to the file
  // commands' shortcuts and the window's keyboard navigation; true when the
  // message was handled (or dropped) here.
  bool PreTranslate(MSG &message);
  // Hands `action` to the logic and applies what it changed.
  void Perform(const Action &action);
  // Applies what the logic changed: the changes, then its box (whose answer
  // goes back to the logic), then the close.
  void Apply(const Changes &changes);
  // From any thread: the device link has reports; they are taken soon.
  void Wake();

  HWND Handle() const { return window_; }
  // The control that the layout table calls `name` ("List1", "Grid1A"), or
  // nullptr.
  HWND Control(std::string_view name) const { return children_.Find(name); }
  int Dpi() const { return dpi_; }
  // The tooltips of the grid's buttons, one tool per button (its window).
  HWND ToolTips() const { return toolTips_; }
  // The progress dialog while it is shown, else nullptr; its controls carry
  // the ids below.
  HWND Progress() const { return progress_; }
  static constexpr int kProgressTextId = 101;
  static constexpr int kProgressBarId = 102;
  // "Abbrechen"
  static constexpr int kProgressCancelId = IDCANCEL;
  // Whether the window drops its input and shows the busy cursor.
  bool ShowsBusy() const { return busy_; }

 private:
  using Child = NamedControls<HWND>::Entry;

  template <typename Owner>
  friend LRESULT CALLBACK OwnerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ProgressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void ShowBusy(bool busy);
  // The message box or question; true for "Ja" (and for a message's OK).
  bool ShowDialog(const Dialog &dialog);
  void ShowProgress(const window::Progress &progress, bool cancelEnabled);
  void HideProgress();

  // FileDialogs
  SaveAnswer AskSaveChanges(const Shown &shown, std::string_view question) override;
  std::optional<std::filesystem::path> AskOpenFileName(const Shown &shown, const editor::FileType &type) override;
  std::optional<std::filesystem::path> AskSaveFileName(const Shown &shown, const editor::FileType &type,
                                                       const std::filesystem::path &suggested) override;

  // The window's context menu of `control` (WindowLogic::HasContextMenu) at
  // `where` (screen coordinates, or -1, -1 from the keyboard).
  void ShowContextMenu(HWND control, LPARAM where);
  void OnDropFiles(WPARAM drop);  // an HDROP
  static LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

  void CreateProgress();
  void CreateControls();
  HWND CreateControl(const ControlSpec &spec, int id);
  HWND CreateGridButton(const GridButtonSpec &spec, int id);
  // Fits the column digits' spacing to the grid built in the same font.
  void SpaceColumnDigits(HWND label, const ControlSpec &spec);
  void DrawColumnDigits(const DRAWITEMSTRUCT &item) const;
  void OnCommand(const Child &child, int notification);
  void ApplyOne(const Change &change);
  std::wstring TextOf(std::string_view name) const;
  // The keys of the keyboard's navigation and the access keys, handed to the
  // logic first: true when it took the key.
  bool HandleKey(const MSG &message);
  void SetGridEntry(HWND button);
  void NameForScreenReaders();
  // Puts the first label of each control of LabelTies() right before it.
  void PlaceLabels();
  // The texts screen readers get for `name`, or nullptr.
  AccessibleTexts *TextsOf(std::string_view name);
  // The tooltip of a control whose text the logic gives is about to show.
  void OnToolTipText(NMTTDISPINFOW &info);

  WindowLogic &logic_;
  Destroyed destroyed_;
  HWND window_ = nullptr;
  int dpi_ = 96;
  NamedControls<HWND> children_;  // by control id minus kFirstControlId
  LayoutFonts fonts_;
  HWND line_ = nullptr;  // drawn in the workspace colour
  HWND columnDigits_ = nullptr;
  std::vector<int> columnDigitAdvances_;
  HACCEL fileShortcuts_ = nullptr;
  WNDPROC editProcedure_ = nullptr;  // Text3's own
  // Set while the window applies changes, so that the controls' own
  // notifications are not handed back as the user's actions.
  bool applying_ = false;
  HWND gridEntry_ = nullptr;  // the grid button that the Tab key stops at
  HWND toolTips_ = nullptr;
  HWND lastFocus_ = nullptr;  // while the window is inactive
  std::deque<AccessibleTexts> accessibleTexts_;  // one per named control
  std::vector<std::pair<std::string_view, AccessibleTexts *>> textsOf_;  // those of AccessTable()
  // Where Wake posts to; cleared when the window goes.
  std::atomic<HWND> wakeTo_{nullptr};
  bool busy_ = false;
  HWND progress_ = nullptr;
};

}  // namespace opgrid::window::win32

#endif  // OPGRID_WINDOW_WIN32_FORM_H
