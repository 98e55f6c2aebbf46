// SPDX-License-Identifier: MIT
// What the behaviour suite (window_behaviour_test.cpp) needs from a rendered
// window: clicking its controls as a user does, reading what they show, and
// their real rectangles and fonts. Each renderer's tests implement it over
// their own toolkit and define MakeRendererDriver().
#ifndef OPGRID_WINDOW_TESTS_RENDERER_DRIVER_H
#define OPGRID_WINDOW_TESTS_RENDERER_DRIVER_H

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_lineio.h"
#include "ports/port_list.h"
#include "simulation_driver.h"
#include "window/layout_table.h"
#include "window/window_logic.h"

namespace window_test {

// What the progress dialog shows.
struct ShownProgress {
  std::string title;
  std::string text;
  int percent;
  bool cancelEnabled;  // "Abbrechen" can still be clicked
};

// Holds the device thread inside the lineio double's call that `matches`
// (the `nth` such call) until Release(), while the window's thread runs on:
// an operation caught in the middle, without waiting on real time. Its hook
// stays on the double, let go, when the gate ends: the device thread may
// still be leaving it then, and the double's hook is replaced only while the
// device thread is idle (a new gate, a new window).
class DeviceGate {
 public:
  DeviceGate(fake_lineio::State &lineio, std::function<bool(const fake_lineio::Call &)> matches, int nth = 1)
      : hold_(std::make_shared<Hold>(std::move(matches), nth)) {
    lineio.onCall = [hold = hold_](const fake_lineio::Call &call) { hold->Arrive(call); };
  }
  ~DeviceGate() { Release(); }
  DeviceGate(const DeviceGate &) = delete;
  DeviceGate &operator=(const DeviceGate &) = delete;

  bool Reached() const {
    std::lock_guard lock(hold_->mutex);
    return hold_->reached;
  }
  void Release() {
    {
      std::lock_guard lock(hold_->mutex);
      hold_->released = true;
    }
    hold_->changed.notify_all();
  }

 private:
  struct Hold {
    Hold(std::function<bool(const fake_lineio::Call &)> matches, int nth) : matches(std::move(matches)), left(nth) {}
    void Arrive(const fake_lineio::Call &call) {
      std::unique_lock lock(mutex);
      if (released || reached || !matches(call) || --left > 0) return;
      reached = true;
      changed.wait(lock, [this] { return released; });
    }

    std::function<bool(const fake_lineio::Call &)> matches;
    int left;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool released = false;
  };

  std::shared_ptr<Hold> hold_;
};

// Takes the place of the toolkit's file dialogs: writes down each dialog it
// is asked for and answers from its script; a dialog without a scripted
// answer fails the test and counts as cancelled. What the window is to show
// before a dialog goes to `show` (the renderer's Apply).
class ScriptedDialogs final : public opgrid::window::FileDialogs {
 public:
  SaveAnswer AskSaveChanges(const Shown &shown, std::string_view question) override {
    Show(shown);
    calls.push_back("ask " + std::string(question));
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << question;
      return SaveAnswer::Cancel;
    }
    return Take(answers);
  }
  std::optional<std::filesystem::path> AskOpenFileName(const Shown &shown,
                                                       const opgrid::editor::FileType &type) override {
    Show(shown);
    calls.push_back("open " + std::string(type.filterText));
    if (openNames.empty()) {
      ADD_FAILURE() << "unexpected open dialog";
      return std::nullopt;
    }
    return Take(openNames);
  }
  std::optional<std::filesystem::path> AskSaveFileName(const Shown &shown, const opgrid::editor::FileType &type,
                                                       const std::filesystem::path &suggested) override {
    Show(shown);
    const std::u8string name = suggested.filename().u8string();
    calls.push_back("save " + std::string(type.filterText) + " [" + std::string(name.begin(), name.end()) + "]");
    if (saveNames.empty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return std::nullopt;
    }
    return Take(saveNames);
  }

  std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

  std::function<void(const opgrid::window::Changes &)> show;

  std::vector<std::string> calls;
  std::deque<SaveAnswer> answers;
  std::deque<std::optional<std::filesystem::path>> openNames;
  std::deque<std::optional<std::filesystem::path>> saveNames;

 private:
  void Show(const Shown &shown) {
    if (show) show({shown});
  }
  template <typename T>
  static T Take(std::deque<T> &queue) {
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
  }
};

// A font as the renderer set it on a control.
struct DrawnFont {
  std::string family;
  int pixels;  // character height
  bool bold;

  bool operator==(const DrawnFont &) const = default;
};

class RendererDriver {
 public:
  virtual ~RendererDriver() = default;

  // A click on the button or option as the user makes it, through the
  // toolkit's own event handling; returns once its handler has run.
  virtual void Click(std::string_view control) = 0;
  // A click on line `line` of the list `control`.
  virtual void ClickLine(std::string_view control, int line) = 0;
  // Replaces the text of the text box `control` as the user would type it.
  virtual void Type(std::string_view control, std::string_view text) = 0;
  // Asks the window to close, as the window's close box does.
  virtual void Close() = 0;
  // The window has not been closed.
  virtual bool IsOpen() const = 0;

  // Ctrl (and Shift where `shift` is set) with the letter `key`, typed while
  // `control` has the focus; returns once its command has run.
  virtual void PressShortcut(std::string_view control, char key, bool shift) = 0;
  // A local file dropped on the window, as the user drops it (the window may
  // refuse it); returns once it has been handled.
  virtual void DropFile(const std::filesystem::path &file) = 0;
  // Opens the context menu of `control` as a right click does (with
  // `shiftF10`, as Shift+F10 does in the control with the focus), and
  // returns its entries' texts (a tab before the shortcut's text), separators
  // left out, or nothing when no menu shows; chooses the entry `choose` when
  // it is not empty (its command has run on return), else closes the menu.
  virtual std::vector<std::string> ContextMenu(std::string_view control, std::string_view choose,
                                               bool shiftF10 = false) = 0;
  // The window's file dialogs, scripted by the test.
  virtual ScriptedDialogs &Dialogs() = 0;
  // The texts of the message boxes shown so far, in order, each answered at
  // once: with OK, a question with "Ja" when `answerYes`, else "Nein".
  virtual std::vector<std::string> Messages() const = 0;
  bool answerYes = false;
  // The ports the window finds each time it reads them (its port source).
  std::vector<opgrid::ports::Port> ports;

  virtual std::vector<std::string> Lines(std::string_view list) const = 0;
  virtual std::optional<int> SelectedLine(std::string_view list) const = 0;
  // The caption or text (UTF-8; a multi-line text with CR LF line breaks).
  virtual std::string Text(std::string_view control) const = 0;
  virtual bool Visible(std::string_view control) const = 0;
  virtual bool Marked(std::string_view option) const = 0;
  // The window's caption and its client area in pixels.
  virtual std::string Caption() const = 0;
  virtual opgrid::window::PixelRect ClientArea() const = 0;

  // The rectangle of `control` in the window's client area, in pixels.
  virtual opgrid::window::PixelRect RectOf(std::string_view control) const = 0;
  virtual DrawnFont FontOf(std::string_view control) const = 0;
  // The DPI the window is laid out at, and its standard font there.
  virtual int Dpi() const = 0;
  virtual DrawnFont StandardFont() const = 0;
  // The controls that take the focus, in the order the focus moves through
  // them (the Tab key stops at some of them, see TabStops()).
  virtual std::vector<std::string> TabChain() const = 0;

  // --- The device link, over the recording lineio double ---------------------
  // The double as the window's device link loads it (loaded here when it is
  // not yet). Read its calls only while the device thread is held or idle.
  virtual fake_lineio::State &Lineio() = 0;
  // The double when it is loaded, else nullptr (and then no library call
  // has been made).
  virtual fake_lineio::State *LoadedLineio() = 0;
  // The double's calls as texts ("DTR(1)", "OPENCOM(COM1:19200,N,8,1)").
  std::vector<std::string> DeviceCalls() {
    std::vector<std::string> texts;
    if (fake_lineio::State *lineio = LoadedLineio()) {
      for (const fake_lineio::Call &call : lineio->calls) texts.push_back(call.Text());
    }
    return texts;
  }
  // Runs the window's event loop until `done()`; false after 20 s without.
  virtual bool RunUntil(const std::function<bool()> &done) = 0;
  // An operation runs (or the port is being closed): the logic's busy state.
  virtual bool Busy() const = 0;
  // Whether the window shows the busy cursor and drops its input.
  virtual bool ShowsBusy() const = 0;
  // The progress dialog, when one is shown.
  virtual std::optional<ShownProgress> Progress() const = 0;
  // Clicks "Abbrechen" in the progress dialog.
  virtual void ClickAbbrechen() = 0;
  // F5 pressed with the focus on the progress dialog's "Abbrechen".
  virtual void PressF5InTheProgressDialog() = 0;
  // The window has closed (after Close(), once the port is closed).
  bool Closed() const { return !IsOpen(); }

  // --- Keyboard -------------------------------------------------------------
  enum class Key { Tab, ShiftTab, Enter, Space, Left, Right, Up, Down, Home, End, F5 };
  // A key pressed and released as the user does, into the control with the
  // focus, through the window's keyboard handling; returns once handled.
  virtual void Press(Key key) = 0;
  // Alt with `letter` (upper case) held down.
  virtual void PressAlt(char letter) = 0;
  // The control with the focus, as the table names it; empty for none.
  virtual std::string Focused() const = 0;
  // Makes the window the active one again, as a click on its caption does.
  virtual void Activate() = 0;

  // --- The simulation window ------------------------------------------------
  // The simulation window that the window opens (F5, "Simulation…"), whether
  // it is open or not; its clock is the test's from the start.
  virtual SimulationDriver &Simulation() = 0;

  // --- Screen readers -------------------------------------------------------
  // The name, description and value that the system's accessibility
  // interface gives for `control`, and the tooltip that shows on it (its text
  // asked for as it shows).
  virtual std::string AccessibleName(std::string_view control) const = 0;
  virtual std::string AccessibleDescription(std::string_view control) const = 0;
  virtual std::string AccessibleValue(std::string_view control) const = 0;
  virtual std::string ToolTip(std::string_view control) = 0;
  // The names of the items when the accessibility interface announces
  // `control` as a list; nothing when it does not.
  virtual std::optional<std::vector<std::string>> AccessibleListItems(std::string_view control) const = 0;
};

// The ports of a fresh window unless a test names others: the computer's own
// COM1.
inline std::vector<opgrid::ports::Port> OnboardPort() {
  using opgrid::ports::PortState, opgrid::ports::NoNumber;
  return {{1, PortState::kPresent, NoNumber::kNone, "/dev/ttyS0", "Serielle Schnittstelle", {}, {}, {}}};
}

// A fresh window, shown, with an empty program and the program's own device
// link, whose lineio is the recording double (reset, with no calls), over
// `ports` from before it is shown.
std::unique_ptr<RendererDriver> MakeRendererDriver(std::vector<opgrid::ports::Port> ports = OnboardPort());

}  // namespace window_test

#endif  // OPGRID_WINDOW_TESTS_RENDERER_DRIVER_H
