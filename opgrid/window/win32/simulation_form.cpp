// SPDX-License-Identifier: MIT
#include "window/win32/simulation_form.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <string>

#include "window/layout_table.h"
#include "window/scoped_flag.h"
#include "window/win32/text_encoding.h"
#include "window/win32/window_plumbing.h"

namespace opgrid::window::win32 {
namespace {

using simulator::ControlKind;

constexpr wchar_t kWindowClass[] = L"OpgridSimulation";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kFirstControlId = 1000;
constexpr UINT_PTR kTimerId = 1;

struct ControlClass {
  const wchar_t *name;
  DWORD style;
  DWORD exStyle;
  long role;  // for screen readers
};

ControlClass ClassFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label:
      return {L"Static", SS_NOPREFIX | SS_LEFTNOWORDWRAP, 0, ROLE_SYSTEM_STATICTEXT};
    case ControlKind::Lamp:
      // Drawn by the window; its text is for screen readers.
      return {L"Static", SS_OWNERDRAW | SS_NOPREFIX, 0, ROLE_SYSTEM_STATICTEXT};
    case ControlKind::PushButton:
      return {L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0, ROLE_SYSTEM_PUSHBUTTON};
    case ControlKind::ToggleButton:
      // Down while checked; the logic checks it.
      return {L"Button", BS_CHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 0, ROLE_SYSTEM_CHECKBUTTON};
    case ControlKind::OptionButton:
      return {L"Button", BS_AUTORADIOBUTTON, 0, ROLE_SYSTEM_RADIOBUTTON};
    case ControlKind::Frame:
      return {L"Button", BS_GROUPBOX, 0, ROLE_SYSTEM_GROUPING};
    case ControlKind::Bar:
      return {PROGRESS_CLASSW, PBS_SMOOTH, 0, ROLE_SYSTEM_PROGRESSBAR};
    case ControlKind::Slider:
      return {TRACKBAR_CLASSW, TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | WS_TABSTOP, 0, ROLE_SYSTEM_SLIDER};
    case ControlKind::ListBox:
      return {L"ListBox", LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, ROLE_SYSTEM_LIST};
  }
  return {L"Static", 0, 0, 0};
}

COLORREF ColourOf(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

SimulationForm::SimulationForm(simulator::SimulationLogic &logic, SimulationClock clock, const Form &beside)
    : logic_(logic), ticks_(std::move(clock)), beside_(beside), dpi_(beside.Dpi()) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterPlainWindowClass(instance, &OwnerWindowProcedure<SimulationForm>, kWindowClass,
                           ICC_BAR_CLASSES | ICC_PROGRESS_CLASS);
  RECT frame{0, 0, ScaleTwips(simulator::kClientWidthTwips, dpi_), ScaleTwips(simulator::kClientHeightTwips, dpi_)};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  const std::wstring caption = WideFromUtf8(simulator::kSimulationCaption);
  CreateWindowExW(0, kWindowClass, caption.c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  // The program's icon, as the main window has it.
  for (const auto &[which, index] : {std::pair{ICON_BIG, GCLP_HICON}, std::pair{ICON_SMALL, GCLP_HICONSM}}) {
    const auto icon = GetClassLongPtrW(beside_.Handle(), index);
    if (icon != 0) SendMessageW(window_, WM_SETICON, which, static_cast<LPARAM>(icon));
  }
  CreateControls();
  Apply(logic_.CurrentState());
}

SimulationForm::~SimulationForm() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool SimulationForm::Lit(std::string_view name) const {
  return std::find(lit_.begin(), lit_.end(), name) != lit_.end();
}

// --- Building the controls ---------------------------------------------------

void SimulationForm::CreateControls() {
  // Created in the table's order, which is the order of the Tab key; the
  // options of the frame form one group for the arrow keys, every other
  // control starts one of its own.
  const simulator::ControlSpec *previous = nullptr;
  for (const simulator::ControlSpec &spec : simulator::SimulationControls()) {
    HWND control = CreateControl(spec, kFirstControlId + static_cast<int>(children_.size()));
    const bool continuesGroup = spec.kind == ControlKind::OptionButton && previous != nullptr &&
                                previous->kind == ControlKind::OptionButton;
    if (!continuesGroup) {
      const LONG_PTR tabStop = spec.kind == ControlKind::OptionButton ? WS_TABSTOP : 0;
      SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | WS_GROUP | tabStop);
    }
    children_.Add(spec.name, control);
    previous = &spec;
    // The access key is both the description and the keyboard shortcut.
    const std::wstring key = WideFromUtf8(AccessKeyText(spec.accessKey));
    accessibleTexts_.push_back({.name = WideFromUtf8(spec.accessibleName),
                                .description = key,
                                .shortcut = key,
                                .listBox = spec.kind == ControlKind::ListBox,
                                .role = ClassFor(spec.kind).role,
                                .checkable = spec.kind == ControlKind::ToggleButton ||
                                             spec.kind == ControlKind::OptionButton});
    GiveAccessibleTexts(control, accessibleTexts_.back());
  }
}

HWND SimulationForm::CreateControl(const simulator::ControlSpec &spec, int id) {
  const ControlClass controlClass = ClassFor(spec.kind);
  PixelRect rect = ScaleRect(spec.rect, dpi_);
  if (const simulator::ControlSpec *frame = simulator::FindSimulationControl(spec.parent)) {
    // The system's option buttons are siblings of their frame, placed over it.
    const PixelRect frameRect = ScaleRect(frame->rect, dpi_);
    rect.left += frameRect.left;
    rect.top += frameRect.top;
  }
  const std::wstring caption = WideFromUtf8(spec.caption);
  HWND control = CreateWindowExW(controlClass.exStyle, controlClass.name, caption.c_str(),
                                 WS_CHILD | WS_VISIBLE | controlClass.style, rect.left, rect.top, rect.width,
                                 rect.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.For(spec.font, dpi_)), FALSE);
  switch (spec.kind) {
    case ControlKind::Bar:
      SendMessageW(control, PBM_SETRANGE32, 0, simulator::kLevelMaximum);
      break;
    case ControlKind::Slider:
      SendMessageW(control, TBM_SETRANGE, TRUE, MAKELPARAM(0, simulator::kLevelMaximum));
      SendMessageW(control, TBM_SETPAGESIZE, 0, 1);
      break;
    case ControlKind::OptionButton:
      if (spec.markedAtStart) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
      break;
    default:
      break;
  }
  return control;
}

void SimulationForm::DrawLamp(const DRAWITEMSTRUCT &item) const {
  const Child *child = children_.EntryOf(item.hwndItem);
  const bool lit = child != nullptr && Lit(child->name);
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH brush = CreateSolidBrush(ColourOf(lit ? simulator::kLampLitColour : simulator::kLampDarkColour));
  HGDIOBJ oldBrush = SelectObject(item.hDC, brush);
  HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(DC_PEN));
  SetDCPenColor(item.hDC, GetSysColor(COLOR_3DSHADOW));
  Ellipse(item.hDC, item.rcItem.left + 1, item.rcItem.top + 1, item.rcItem.right - 1, item.rcItem.bottom - 1);
  SelectObject(item.hDC, oldPen);
  SelectObject(item.hDC, oldBrush);
  DeleteObject(brush);
}

// --- Showing ---------------------------------------------------------------------

void SimulationForm::Show() {
  if (window_ == nullptr) return;
  RECT main{};
  GetWindowRect(beside_.Handle(), &main);
  RECT frame{};
  GetWindowRect(window_, &frame);
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const simulator::ScreenRect placed = simulator::PlaceBeside(
      {main.left, main.top, main.right - main.left, main.bottom - main.top}, frame.right - frame.left,
      frame.bottom - frame.top, {work.left, work.top, work.right - work.left, work.bottom - work.top});
  SetWindowPos(window_, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  SetFocus(Control(simulator::SimulationTabStops().front()));
}

void SimulationForm::Raise() {
  if (window_ == nullptr) return;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
}

// --- Events --------------------------------------------------------------------

bool SimulationForm::PreTranslate(MSG &message) {
  if (window_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) return false;
  if (HandleKey(message)) return true;
  return IsDialogMessageW(window_, &message) != FALSE;
}

bool SimulationForm::HandleKey(const MSG &message) {
  simulator::Action action;
  if (message.message == WM_SYSKEYDOWN && (message.lParam & (1L << 29)) != 0) {
    // Alt with a letter or digit, context code set: the access key.
    const auto letter = static_cast<char>(message.wParam);
    if ((letter < 'A' || letter > 'Z') && (letter < '0' || letter > '9')) return false;
    action = simulator::AccessKeyAction(letter);
  } else if (message.message == WM_KEYDOWN) {
    const Child *focused = children_.EntryOf(GetFocus());
    if (focused == nullptr || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0) return false;
    simulator::Key key;
    switch (message.wParam) {
      case VK_LEFT: key = simulator::Key::Left; break;
      case VK_RIGHT: key = simulator::Key::Right; break;
      case VK_UP: key = simulator::Key::Up; break;
      case VK_DOWN: key = simulator::Key::Down; break;
      default: return false;
    }
    action = simulator::KeyAction(focused->name, key);
  } else {
    return false;
  }
  const simulator::Changes changes = logic_.Perform(action);
  Apply(changes);
  return !changes.passOn;
}

void SimulationForm::Perform(const simulator::Action &action) { Apply(logic_.Perform(action)); }

void SimulationForm::Apply(const simulator::Changes &changes) {
  const ScopedFlag applying(applying_);
  for (const simulator::Change &change : changes.changes) ApplyOne(change);
}

LRESULT SimulationForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const Child *child = children_.EntryOf(reinterpret_cast<HWND>(lParam));
      if (child != nullptr && HIWORD(wParam) == BN_CLICKED && !applying_) {
        Perform(simulator::ClickAction(child->name));
      }
      return 0;
    }
    case WM_HSCROLL: {
      const Child *child = children_.EntryOf(reinterpret_cast<HWND>(lParam));
      if (child != nullptr && !applying_) {
        const auto position = static_cast<int>(SendMessageW(child->control, TBM_GETPOS, 0, 0));
        Perform(simulator::SlideAction(child->name, position));
      }
      return 0;
    }
    case WM_DRAWITEM:
      DrawLamp(*reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kTimerId) Apply(logic_.Tick(ticks_.Tick()));
      return 0;
    case WM_ACTIVATE:
      if (KeepFocus(window_, wParam, lastFocus_)) return 0;
      break;
    case WM_CLOSE:
      Perform(simulator::CloseAction());
      DestroyWindow(window_);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// --- Applying the changes ------------------------------------------------------------

void SimulationForm::ApplyOne(const simulator::Change &change) {
  using Kind = simulator::Change::Kind;
  if (change.kind == Kind::SetTimer) {
    if (!change.on) {
      KillTimer(window_, kTimerId);
      ticking_ = false;
    } else if (!ticking_) {
      ticks_.Start();
      ticking_ = SetTimer(window_, kTimerId, static_cast<UINT>(simulator::kTickInterval.count()), nullptr) != 0;
    }
    return;
  }
  HWND control = Control(change.control);
  const simulator::ControlSpec *spec = simulator::FindSimulationControl(change.control);
  if (control == nullptr || spec == nullptr) return;
  switch (change.kind) {
    case Kind::SetText:
      SetWindowTextW(control, WideFromUtf8(change.text).c_str());
      break;
    case Kind::SetOn:
      if (spec->kind == ControlKind::Lamp) {
        std::erase(lit_, spec->name);
        if (change.on) lit_.push_back(spec->name);
        InvalidateRect(control, nullptr, FALSE);
      } else {
        SendMessageW(control, BM_SETCHECK, change.on ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      break;
    case Kind::SetValue:
      if (spec->kind == ControlKind::Bar) {
        SendMessageW(control, PBM_SETPOS, static_cast<WPARAM>(change.value), 0);
      } else {
        SendMessageW(control, TBM_SETPOS, TRUE, change.value);
      }
      break;
    case Kind::SetEnabled:
      EnableWindow(control, change.on ? TRUE : FALSE);
      break;
    case Kind::SetLines:
      SendMessageW(control, WM_SETREDRAW, FALSE, 0);
      SendMessageW(control, LB_RESETCONTENT, 0, 0);
      for (const std::string &line : change.lines) {
        SendMessageW(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(line).c_str()));
      }
      SendMessageW(control, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(control, nullptr, TRUE);
      break;
    case Kind::MarkLine:
      // Marking also scrolls the line into view.
      SendMessageW(control, LB_SETCURSEL, change.line ? static_cast<WPARAM>(*change.line) : static_cast<WPARAM>(-1),
                   0);
      break;
    case Kind::Focus:
      SetFocus(control);
      break;
    case Kind::SetTimer:
      break;
  }
}

}  // namespace opgrid::window::win32
