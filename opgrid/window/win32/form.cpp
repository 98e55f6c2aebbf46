// SPDX-License-Identifier: MIT
#include "window/win32/form.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <span>
#include <utility>

#include "window/scoped_flag.h"
#include "window/win32/text_encoding.h"
#include "window/win32/window_plumbing.h"
#if __has_include("resource_ids.h")
#include "resource_ids.h"  // the program's icon in its resources
#endif

namespace opgrid::window::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"OpgridForm1";
constexpr wchar_t kProgressClass[] = L"OpgridProgress";
// The device link has reports for the window (Wake).
constexpr UINT kWake = WM_APP + 1;
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;
// Control ids start above IDOK and IDCANCEL, which the keyboard navigation
// sends for Enter and Esc.
constexpr int kFirstControlId = 1000;
// The file commands (in the order of FileCommands()) from their shortcuts,
// the entries of a context menu from the logic, and the text box's own
// commands in its menu.
constexpr int kFirstFileCommandId = 900;
constexpr int kFirstMenuEntryId = 940;
// The ids run on from 920 to 925, between the file commands from 900 and the controls from 1000.
// More than 20 file commands would run into them, and ShowContextMenu looks for edit commands
// first.
enum EditCommandId : int { kUndo = 920, kCut, kCopy, kPaste, kClear, kSelectAll };
// An entry with a null text is a separator and sends nothing.
struct EditCommand {
  int id;
  const wchar_t *text;
  // What the edit control is sent when the command is chosen.
  UINT message = 0;
  LPARAM lParam = 0;
};
// As the system's own edit menu offers them, in the window's language.
constexpr EditCommand kEditCommands[] = {
    {kUndo, L"&Rückgängig\tStrg+Z", WM_UNDO},
    {0, nullptr},
    {kCut, L"&Ausschneiden\tStrg+X", WM_CUT},
    {kCopy, L"&Kopieren\tStrg+C", WM_COPY},
    {kPaste, L"E&infügen\tStrg+V", WM_PASTE},
    {kClear, L"&Löschen\tEntf", WM_CLEAR},
    {0, nullptr},
    {kSelectAll, L"Alles &markieren\tStrg+A", EM_SETSEL, -1},
};
// The longest path the file dialogs hand back.
constexpr DWORD kPathCharacters = 32768;

// What a kind of control needs to be created as a system window: class, own style bits and
// extended style. CreateControl adds WS_CHILD and the visibility.
struct ControlClass {
  const wchar_t *name;
  DWORD style;
  DWORD exStyle;
};

// Option buttons get no WS_TABSTOP here, since only the first of a group has one; CreateControls
// adds it.
ControlClass ClassFor(const ControlSpec &spec) {
  switch (spec.kind) {
    case ControlKind::Label:
      // The column digits are drawn by the window, spaced over the grid.
      if (spec.name == kColumnDigitsLabel) return {L"Static", SS_OWNERDRAW, 0};
      return {L"Static", static_cast<DWORD>(SS_NOPREFIX | (spec.wrapsCaption ? SS_LEFT : SS_LEFTNOWORDWRAP)), 0};
    case ControlKind::PushButton:
      return {L"Button", static_cast<DWORD>(BS_PUSHBUTTON | WS_TABSTOP | (spec.wrapsCaption ? BS_MULTILINE : 0)), 0};
    case ControlKind::ListBox:
      // LBS_NOTIFY is what makes the box report LBN_SELCHANGE, on which OnCommand relies.
      // LBS_NOINTEGRALHEIGHT keeps the height of the layout instead of shrinking the box to whole
      // lines.
      return {L"ListBox", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::TextBox:
      return {L"Edit", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::MultiLineTextBox:
      // ES_WANTRETURN lets Enter start a new line although the window's messages run through
      // IsDialogMessageW, which would otherwise take the key.
      return {L"Edit", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Frame:
      return {L"Button", BS_GROUPBOX, 0};
    case ControlKind::OptionButton:
      return {L"Button", BS_AUTORADIOBUTTON, 0};
    case ControlKind::Line:
      // An empty static filled with the brush the window hands it.
      return {L"Static", SS_NOPREFIX, 0};
  }
  return {L"Static", 0, 0};
}

// Falls back to 96, the value at which nothing is enlarged, when the screen cannot be asked. In a
// process that is not DPI-aware the system reports 96 whatever the real scale is.
int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  // A class can be registered once per process. If the registration fails the flag stays false,
  // and the next window tries again.
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  // The program's own icon where its resources have one, else the system's.
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
#ifdef OPGRID_ICON
  icon = LoadIconW(instance, MAKEINTRESOURCEW(OPGRID_ICON));
  smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(OPGRID_ICON), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
#endif
  windowClass.hIcon = icon != nullptr ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  // Null is allowed here: the system then takes the small icon from hIcon.
  windowClass.hIconSm = smallIcon;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The class takes a system colour in place of a brush, given as its index plus 1.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  registered = RegisterClassExW(&windowClass) != 0;
}

// The system's message box with its buttons captioned before it shows: a
// hook on the current thread captions the buttons of its next box (those it
// has; the others are left alone) and removes itself.
using ButtonCaption = std::pair<int, std::wstring>;
// The hook procedure gets no data of its own, so hook and captions are kept here for the one
// message box that is open. The span only views the caller's array and is emptied when the box has
// closed.
HHOOK captionHook = nullptr;
std::span<const ButtonCaption> captionsToSet;

LRESULT CALLBACK CaptionButtons(int code, WPARAM wParam, LPARAM lParam) {
  // At this point the box and its buttons exist, but the box is not active yet. Returning 0 lets
  // the activation go on.
  if (code == HCBT_ACTIVATE) {
    auto box = reinterpret_cast<HWND>(wParam);
    for (const auto &[id, caption] : captionsToSet) SetDlgItemTextW(box, id, caption.c_str());
    UnhookWindowsHookEx(captionHook);
    // Tells CaptionedMessageBox that the hook is already removed.
    captionHook = nullptr;
    return 0;
  }
  return CallNextHookEx(captionHook, code, wParam, lParam);
}

int CaptionedMessageBox(HWND owner, const std::wstring &text, const std::wstring &title, UINT type,
                        std::span<const ButtonCaption> captions) {
  captionsToSet = captions;
  // Set for the current thread only, directly before the box, because the procedure takes the next
  // window activated on this thread for the box.
  captionHook = SetWindowsHookExW(WH_CBT, &CaptionButtons, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, text.c_str(), title.c_str(), type);
  // Still set if no box was activated, for example because it could not be created. Left in place,
  // the hook would caption some later window.
  if (captionHook != nullptr) {
    UnhookWindowsHookEx(captionHook);
    captionHook = nullptr;
  }
  captionsToSet = {};
  return answer;
}

// Alt combinations (WM_SYSKEYDOWN) and mouse messages of the frame are not in the list, so Alt+F4,
// the close box and moving the window still work while input is dropped.
bool IsInput(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_KEYDOWN || message == WM_KEYUP ||
         message == WM_CHAR || message == WM_DEADCHAR;
}

// The window's frame around a client area of the layout's size, centred on
// the work area of the primary screen (kept on it when it does not fit).
RECT CentredFrame(int dpi) {
  RECT frame{0, 0, ScaleTwips(kClientWidthTwips, dpi), ScaleTwips(kClientHeightTwips, dpi)};
  // Turns the wanted client area into the outer size. The corner becomes negative in doing so,
  // which is why only the differences are used below.
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, kWindowExStyle);
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // A window that is too large starts at the edge of the work area: with 1040 pixels of height and
  // a frame of 1100, the offset would be -30 and becomes 0, so the title bar stays reachable.
  const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
  const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
  return {left, top, left + width, top + height};
}

// "Intel-HEX (*.hex)", NUL, "*.hex", NUL, NUL: the dialogs' filter.
std::wstring FilterOf(const editor::FileType &type) {
  std::wstring filter = WideFromUtf8(type.filterText);
  // The NULs are added one by one, because a literal containing them would end at the first.
  filter.push_back(L'\0');
  filter += WideFromUtf8(type.pattern);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  return filter;
}

// The ids follow the order of FileCommands(): the first command is 900, the second 901.
// HandleMessage and the context menu find the command again by subtracting 900, so all of them
// must use the same order.
HACCEL CreateFileShortcuts() {
  std::vector<ACCEL> keys;
  int id = kFirstFileCommandId;
  for (const FileCommand &file : FileCommands()) {
    const BYTE flags = FVIRTKEY | FCONTROL | (file.shift ? FSHIFT : 0);
    keys.push_back({flags, static_cast<WORD>(file.key), static_cast<WORD>(id++)});
  }
  return CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

}  // namespace

HFONT CreateLayoutFont(const FontSpec &spec, int dpi) {
  const std::wstring family = WideFromUtf8(spec.family);
  return CreateFontW(-ScaleFont(spec.hundredthsOfPoint, dpi), 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                     FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, family.c_str());
}

// In pixels, for text on the screen. The old font is selected back before the context is released,
// so that the caller's font is not left selected in it.
int LineHeight(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return metrics.tmHeight;
}

// Has to run before the first window is created and before SystemDpi asks for the scale, since the
// answers depend on it.
void DeclareDpiAware() {
  // Looked up by name: systems older than Vista lack it and are DPI-unaware anyway.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  using SetProcessDpiAwareFunction = BOOL(WINAPI *)();
  auto setAware = reinterpret_cast<SetProcessDpiAwareFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (setAware != nullptr) setAware();
}

Form::Form(WindowLogic &logic, Destroyed destroyed)
    : logic_(logic), destroyed_(std::move(destroyed)), dpi_(SystemDpi()) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(instance, &OwnerWindowProcedure<Form>);
  const RECT frame = CentredFrame(dpi_);
  const std::wstring caption = WideFromUtf8(kWindowCaption);
  CreateWindowExW(kWindowExStyle, kWindowClass, caption.c_str(), kWindowStyle, frame.left, frame.top,
                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  wakeTo_ = window_;
  CreateControls();
  fileShortcuts_ = CreateFileShortcuts();
  DragAcceptFiles(window_, TRUE);
  logic_.SetFileDialogs(this);
}

Form::~Form() {
  if (logic_.Dialogs() == this) logic_.SetFileDialogs(nullptr);
  if (progress_ != nullptr) DestroyWindow(progress_);
  if (fileShortcuts_ != nullptr) DestroyAcceleratorTable(fileShortcuts_);
  // Destroyed directly, without WM_CLOSE: the device link is not told.
  if (window_ != nullptr) DestroyWindow(window_);
}

void Form::Show(int showCommand) {
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
  SetFocus(Control(TabStops().front()));
  Perform(ShownAction());
}

bool Form::PreTranslate(MSG &message) {
  if (progress_ != nullptr && (message.hwnd == progress_ || IsChild(progress_, message.hwnd))) {
    // F5 works beside any operation: in the progress dialog as in the window.
    if (message.message == WM_KEYDOWN && message.wParam == VK_F5 && GetKeyState(VK_CONTROL) >= 0 &&
        GetKeyState(VK_SHIFT) >= 0) {
      Apply(logic_.Perform(KeyAction("Progress", Key::F5)));
      return true;
    }
    if (IsDialogMessageW(progress_, &message)) return true;
  }
  if (window_ == nullptr) return false;
  const bool ours = message.hwnd == window_ || IsChild(window_, message.hwnd);
  // While busy, what the user clicks or types at the window is dropped, not
  // kept for later; the window's own frame (moving it, its close box) and
  // every other window still take theirs. The keys that the logic takes go
  // to it first, which refuses those that do not work while busy.
  if (busy_ && ours && IsInput(message.message)) {
    HandleKey(message);
    return true;
  }
  // The shortcuts come first, so that the keyboard navigation and the focused
  // control never take Ctrl+S and the others for themselves.
  if (ours && fileShortcuts_ != nullptr && TranslateAcceleratorW(window_, fileShortcuts_, &message)) return true;
  if (HandleKey(message)) return true;
  return IsDialogMessageW(window_, &message) != FALSE;
}

void Form::SetGridEntry(HWND button) {
  // Keeps exactly one grid button as a tab stop: the old one loses the style before the new one
  // gets it. At the first call there is no old one.
  if (button == gridEntry_) return;
  // Only the grid button that the Tab key stops at is a tab stop.
  if (gridEntry_ != nullptr) {
    SetWindowLongPtrW(gridEntry_, GWL_STYLE, GetWindowLongPtrW(gridEntry_, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_TABSTOP));
  }
  gridEntry_ = button;
  SetWindowLongPtrW(gridEntry_, GWL_STYLE, GetWindowLongPtrW(gridEntry_, GWL_STYLE) | WS_TABSTOP);
}

bool Form::HandleKey(const MSG &message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  const Child *focused = children_.EntryOf(GetFocus());
  // A click gave the focus to a grid button: the Tab key comes back to it.
  if (focused != nullptr && FindGridButton(focused->name) != nullptr) SetGridEntry(focused->control);

  Action action;
  // Alt with a letter, context code set: the access key.
  const bool alt = message.message == WM_SYSKEYDOWN && (message.lParam & (1L << 29)) != 0;
  if (alt) {
    const auto letter = static_cast<char>(message.wParam);
    if (letter < 'A' || letter > 'Z') return false;
    action = AccessKeyAction(letter);
  } else {
    if (message.message != WM_KEYDOWN || focused == nullptr) return false;
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0) return false;
    Key key;
    switch (message.wParam) {
      case VK_RETURN: key = Key::Enter; break;
      case VK_LEFT: key = Key::Left; break;
      case VK_RIGHT: key = Key::Right; break;
      case VK_UP: key = Key::Up; break;
      case VK_DOWN: key = Key::Down; break;
      case VK_HOME: key = Key::Home; break;
      case VK_END: key = Key::End; break;
      case VK_F5: key = Key::F5; break;
      default: return false;
    }
    action = KeyAction(focused->name, key);
  }
  const Changes changes = logic_.Perform(action);
  Apply(changes);
  return !changes.passOn;
}

void Form::NameForScreenReaders() {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  toolTips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  for (const ControlAccess &access : AccessTable()) {
    const ControlSpec *spec = FindControl(access.control);
    HWND control = Control(access.control);
    // The access key is both the description and the keyboard shortcut; a
    // tooltip of the logic's is the description instead (SetDescription).
    const std::wstring key = WideFromUtf8(AccessKeyText(access.accessKey));
    accessibleTexts_.push_back({.name = WideFromUtf8(access.accessibleName),
                                .description = access.toolTip ? std::wstring() : key,
                                .shortcut = key,
                                .listBox = spec != nullptr && spec->kind == ControlKind::ListBox,
                                .captionIsValue = spec != nullptr && spec->kind == ControlKind::Label});
    textsOf_.emplace_back(access.control, &accessibleTexts_.back());
    GiveAccessibleTexts(control, accessibleTexts_.back());
    if (!access.toolTip || toolTips_ == nullptr) continue;
    // Its text is asked for each time it shows (OnToolTipText).
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  for (const GridButtonSpec &spec : GridButtons()) {
    HWND button = Control(spec.name);
    // The screen reader's description is the tooltip, as it is on Qt.
    accessibleTexts_.push_back({WideFromUtf8(spec.accessibleName), WideFromUtf8(spec.toolTip), {}});
    GiveAccessibleTexts(button, accessibleTexts_.back());
    if (toolTips_ == nullptr) continue;
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = accessibleTexts_.back().description.data();
    SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

AccessibleTexts *Form::TextsOf(std::string_view name) {
  for (const auto &[known, texts] : textsOf_) {
    if (known == name) return texts;
  }
  return nullptr;
}

void Form::OnToolTipText(NMTTDISPINFOW &info) {
  const Child *child = children_.EntryOf(reinterpret_cast<HWND>(info.hdr.idFrom));
  if (child == nullptr) return;
  Perform(ToolTipAction(child->name));
  if (AccessibleTexts *texts = TextsOf(child->name)) info.lpszText = texts->description.data();
}

// --- Building the controls ---------------------------------------------------

void Form::CreateControls() {
  const ControlSpec *previous = nullptr;
  for (const ControlSpec &spec : FormControls()) {
    const int id = kFirstControlId + static_cast<int>(children_.size());
    HWND control = CreateControl(spec, id);
    // Option buttons of one frame form one group for the arrow keys and the
    // automatic marking; every other control starts a group of its own.
    const bool continuesGroup = spec.kind == ControlKind::OptionButton && previous != nullptr &&
                                previous->kind == ControlKind::OptionButton && previous->parent == spec.parent;
    if (!continuesGroup) SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | WS_GROUP);
    if (spec.kind == ControlKind::OptionButton && !continuesGroup) {
      SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | WS_TABSTOP);
    }
    children_.Add(spec.name, control);
    previous = &spec;
    if (spec.name == kGridFollows) {
      for (const GridButtonSpec &button : GridButtons()) {
        const int buttonId = kFirstControlId + static_cast<int>(children_.size());
        children_.Add(button.name, CreateGridButton(button, buttonId));
      }
    }
  }
  // The grid is one stop of the Tab key.
  SetGridEntry(Control(kGridEntry));
  NameForScreenReaders();
  // The keyboard's navigation follows the order of the children: the tab
  // order, each control right after the one before it.
  HWND before = nullptr;
  for (const std::string_view name : TabOrder()) {
    HWND control = Control(name);
    if (before != nullptr) SetWindowPos(control, before, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    before = control;
  }
  PlaceLabels();
}

// A static text labels the control that follows it in the order of the
// children: the system's accessible objects look for a control's label
// there. The tab order above moved the labels away.
void Form::PlaceLabels() {
  std::vector<std::string_view> labelled;
  for (const LabelTie &tie : LabelTies()) {
    if (std::find(labelled.begin(), labelled.end(), tie.control) != labelled.end()) continue;
    labelled.push_back(tie.control);
    HWND control = Control(tie.control);
    HWND label = Control(tie.label);
    HWND before = GetWindow(control, GW_HWNDPREV);
    if (before == label) continue;
    SetWindowPos(label, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

HWND Form::CreateControl(const ControlSpec &spec, int id) {
  ControlClass controlClass = ClassFor(spec);
  HFONT font = fonts_.For(spec.font, dpi_);
  PixelRect rect = ScaleRect(spec.rect, spec.kind, dpi_);
  if (!spec.parent.empty()) {
    // The system's option buttons are siblings of their frame, placed over it.
    if (const ControlSpec *frame = FindControl(spec.parent)) {
      const PixelRect frameRect = ScaleRect(frame->rect, frame->kind, dpi_);
      rect.left += frameRect.left;
      rect.top += frameRect.top;
    }
  }
  if (spec.kind == ControlKind::Label && spec.wrapsCaption && rect.height < 2 * LineHeight(font)) {
    // A box that holds one line only: the caption is not broken onto a
    // second line that would be cut off, it is cut at the right instead.
    controlClass.style = (controlClass.style & ~static_cast<DWORD>(SS_TYPEMASK)) | SS_LEFTNOWORDWRAP;
  }
  const DWORD style = WS_CHILD | controlClass.style | (spec.visibleAtStart ? WS_VISIBLE : 0);
  const std::wstring text = WideFromUtf8(spec.text);
  HWND control = CreateWindowExW(controlClass.exStyle, controlClass.name, text.c_str(), style, rect.left, rect.top,
                                 rect.width, rect.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if ((spec.kind == ControlKind::TextBox || spec.kind == ControlKind::MultiLineTextBox) &&
      WindowLogic::HasContextMenu(spec.name)) {
    // Its context menu is the window's (the multi-line box's with its own
    // commands above), not the one the edit control shows by itself.
    SetPropW(control, L"OpgridForm", reinterpret_cast<HANDLE>(this));
    editProcedure_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::EditProcedure)));
  }
  switch (spec.kind) {
    case ControlKind::MultiLineTextBox:
      // No limit to what the user may type beyond the system's own.
      SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
      break;
    case ControlKind::OptionButton:
      if (spec.markedAtStart) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
      break;
    case ControlKind::Line:
      line_ = control;
      break;
    case ControlKind::Label:
      if (spec.name == kColumnDigitsLabel) SpaceColumnDigits(control, spec);
      break;
    default:
      break;
  }
  return control;
}

void Form::SpaceColumnDigits(HWND label, const ControlSpec &spec) {
  columnDigits_ = label;
  const std::wstring caption = WideFromUtf8(spec.text);
  std::vector<int> extents(caption.size());
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, fonts_.For(spec.font, dpi_));
  SIZE size{};
  GetTextExtentExPointW(dc, caption.c_str(), static_cast<int>(caption.size()), 0, nullptr, extents.data(), &size);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  std::vector<int> advances(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) advances[i] = extents[i] - (i > 0 ? extents[i - 1] : 0);
  columnDigitAdvances_ = SpreadBlanks(spec.text, advances, ColumnDigitTargets(dpi_));
}

void Form::DrawColumnDigits(const DRAWITEMSTRUCT &item) const {
  const std::wstring caption = WindowTextOf(item.hwndItem);
  RECT box = item.rcItem;
  FillRect(item.hDC, &box, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  const bool spaced = columnDigitAdvances_.size() == caption.size();
  ExtTextOutW(item.hDC, box.left, box.top, ETO_CLIPPED, &box, caption.c_str(), static_cast<UINT>(caption.size()),
              spaced ? columnDigitAdvances_.data() : nullptr);
  SelectObject(item.hDC, old);
}

HWND Form::CreateGridButton(const GridButtonSpec &spec, int id) {
  const PixelRect rect = ScaleRect(spec.rect, ControlKind::PushButton, dpi_);
  // One group of the dialog keys, starting at the first button; the Tab key
  // stops at one of them (SetGridEntry).
  const bool first = &spec == &GridButtons().front();
  const DWORD style = WS_CHILD | (first ? WS_GROUP : 0) | BS_PUSHBUTTON | (spec.visible ? WS_VISIBLE : 0);
  const std::wstring caption = WideFromUtf8(spec.entry->caption);
  HWND button = CreateWindowExW(0, L"Button", caption.c_str(), style, rect.left, rect.top, rect.width, rect.height,
                                window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.For(std::nullopt, dpi_)), FALSE);
  return button;
}

LayoutFonts::~LayoutFonts() {
  for (auto &font : fonts_) DeleteObject(font.second);
}

HFONT LayoutFonts::For(const std::optional<FontSpec> &font, int dpi) {
  const FontSpec spec = font.value_or(kStandardFont);
  for (const auto &[known, handle] : fonts_) {
    if (known == spec) return handle;
  }
  HFONT handle = CreateLayoutFont(spec, dpi);
  fonts_.emplace_back(spec, handle);
  return handle;
}

// --- Events --------------------------------------------------------------------

void Form::OnCommand(const Child &child, int notification) {
  if (applying_) return;
  if (notification == BN_CLICKED) {
    Perform(ClickAction(child.name));
  } else if (notification == LBN_SELCHANGE) {
    const LRESULT selected = SendMessageW(child.control, LB_GETCURSEL, 0, 0);
    Perform(SelectionAction(child.name,
                            selected == LB_ERR ? std::nullopt : std::optional<int>(static_cast<int>(selected))));
  } else if (notification == EN_CHANGE) {
    const std::wstring text = TextOf(child.name);
    Perform(TextAction(child.name, Utf8FromWide(text), AnsiFromWide(text)));
  }
}

void Form::Perform(const Action &action) { Apply(logic_.Perform(action)); }

void Form::Apply(const Changes &changes) {
  {
    const ScopedFlag applying(applying_);
    for (const Change &change : changes.changes) ApplyOne(change);
  }
  if (changes.dialog) Perform(AnswerAction(ShowDialog(*changes.dialog)));
  if (changes.closeWindow && window_ != nullptr) DestroyWindow(window_);
}

void Form::Wake() {
  HWND target = wakeTo_;
  if (target != nullptr) PostMessageW(target, kWake, 0, 0);
}

std::wstring Form::TextOf(std::string_view name) const { return WindowTextOf(Control(name)); }

// --- The window's messages -------------------------------------------------------

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int fileCommand = LOWORD(wParam) - kFirstFileCommandId;
      if (lParam == 0 && fileCommand >= 0 && fileCommand < static_cast<int>(FileCommands().size())) {
        Perform({FileCommands()[static_cast<std::size_t>(fileCommand)].command});
        return 0;
      }
      const int index = LOWORD(wParam) - kFirstControlId;
      if (index >= 0 && index < static_cast<int>(children_.size())) {
        OnCommand(children_[static_cast<std::size_t>(index)], HIWORD(wParam));
      }
      return 0;
    }
    case WM_DRAWITEM: {
      const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      if (item->hwndItem == columnDigits_ && columnDigits_ != nullptr) {
        DrawColumnDigits(*item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == line_ && line_ != nullptr) {
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_APPWORKSPACE));
      }
      break;
    case WM_ACTIVATE:
      if (KeepFocus(window_, wParam, lastFocus_)) return 0;
      break;
    case WM_SETCURSOR:
      if (busy_ && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        return TRUE;
      }
      break;
    case kWake:
      Apply(logic_.TakeDeviceReports());
      return 0;
    case WM_CLOSE:
      Perform(CloseAction());
      return 0;
    case WM_CONTEXTMENU:
      ShowContextMenu(reinterpret_cast<HWND>(wParam), lParam);
      return 0;
    case WM_NOTIFY: {
      auto *header = reinterpret_cast<NMHDR *>(lParam);
      if (header->hwndFrom == toolTips_ && toolTips_ != nullptr && header->code == TTN_GETDISPINFOW) {
        OnToolTipText(*reinterpret_cast<NMTTDISPINFOW *>(lParam));
        return 0;
      }
      break;
    }
    case WM_DROPFILES:
      OnDropFiles(wParam);
      return 0;
    case WM_DESTROY:
      if (progress_ != nullptr) DestroyWindow(progress_);
      if (destroyed_) destroyed_();
      return 0;
    case WM_NCDESTROY:
      wakeTo_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// --- Applying the changes ------------------------------------------------------------

void Form::ApplyOne(const Change &change) {
  HWND control = Control(change.control);
  switch (change.kind) {
    case Change::Kind::AppendLine:
      SendMessageW(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(change.text).c_str()));
      break;
    case Change::Kind::RemoveLastLine: {
      const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
      if (count > 0) SendMessageW(control, LB_DELETESTRING, static_cast<WPARAM>(count - 1), 0);
      break;
    }
    case Change::Kind::ClearLines:
      SendMessageW(control, LB_RESETCONTENT, 0, 0);
      break;
    case Change::Kind::SelectLine:
      // Selecting also scrolls the line into view.
      SendMessageW(control, LB_SETCURSEL, change.line ? static_cast<WPARAM>(*change.line) : static_cast<WPARAM>(-1),
                   0);
      break;
    case Change::Kind::AppendText: {
      DWORD selectionStart = 0;
      DWORD selectionEnd = 0;
      SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart),
                   reinterpret_cast<LPARAM>(&selectionEnd));
      const int end = GetWindowTextLengthW(control);
      SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
      SendMessageW(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WideFromUtf8(change.text).c_str()));
      // The user's caret and selection stay where they were.
      SendMessageW(control, EM_SETSEL, selectionStart, static_cast<LPARAM>(selectionEnd));
      break;
    }
    case Change::Kind::SetText:
      SetWindowTextW(control, WideFromUtf8(change.text).c_str());
      break;
    case Change::Kind::SetVisible:
      ShowWindow(control, change.on ? SW_SHOW : SW_HIDE);
      break;
    case Change::Kind::SetCaption:
      SetWindowTextW(window_, WideFromUtf8(change.text).c_str());
      break;
    case Change::Kind::SetMarked:
      SendMessageW(control, BM_SETCHECK, change.on ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case Change::Kind::Focus:
      // An access key focuses as a mnemonic does: a text box with its whole
      // text selected, as the Tab key enters it.
      if (FindGridButton(change.control) != nullptr) SetGridEntry(control);
      SetFocus(control);
      if (const ControlSpec *spec = FindControl(change.control);
          spec != nullptr && (spec->kind == ControlKind::TextBox || spec->kind == ControlKind::MultiLineTextBox)) {
        SendMessageW(control, EM_SETSEL, 0, -1);
      }
      break;
    case Change::Kind::SetDescription:
      // Read by screen readers and the tooltip from here.
      if (AccessibleTexts *texts = TextsOf(change.control)) texts->description = WideFromUtf8(change.text);
      break;
    case Change::Kind::SetBusy:
      ShowBusy(change.on);
      break;
    case Change::Kind::ShowProgress:
      ShowProgress(change.progress, change.on);
      break;
    case Change::Kind::HideProgress:
      HideProgress();
      break;
  }
}

bool Form::ShowDialog(const Dialog &dialog) {
  const std::wstring caption = WideFromUtf8(kProgramName);
  const std::wstring text = WideFromUtf8(dialog.text);
  if (dialog.kind == Dialog::Kind::Message) {
    MessageBoxW(progress_ != nullptr ? progress_ : window_, text.c_str(), caption.c_str(), MB_OK);
    return true;
  }
  const ButtonCaption captions[] = {{IDYES, L"Ja"}, {IDNO, L"Nein"}};
  return CaptionedMessageBox(window_, text, caption, MB_YESNO | MB_DEFBUTTON2, captions) == IDYES;
}

void Form::ShowBusy(bool busy) {
  // Repeated calls with the same state do nothing, such as the second "busy" when the window is
  // closed during an operation.
  if (busy_ == busy) return;
  busy_ = busy;
  // The cursor changes at once where it stands over the window.
  POINT at{};
  // The cursor is changed only over this window or its controls; elsewhere it belongs to another
  // window. Without this it would change at the next mouse movement only.
  if (GetCursorPos(&at) && WindowFromPoint(at) != nullptr &&
      (WindowFromPoint(at) == window_ || IsChild(window_, WindowFromPoint(at)))) {
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(busy ? IDC_WAIT : IDC_ARROW)));
  }
}

// --- The progress dialog ---------------------------------------------------------

void Form::CreateProgress() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterPlainWindowClass(instance, &Form::ProgressProcedure, kProgressClass, ICC_PROGRESS_CLASS);
  HFONT font = fonts_.For(std::nullopt, dpi_);
  const ProgressLayout layout = LayOutProgress(dpi_, LineHeight(font));
  constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD exStyle = WS_EX_DLGMODALFRAME;
  RECT frame{0, 0, layout.client.width, layout.client.height};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  RECT owner{};
  GetWindowRect(window_, &owner);
  const int frameWidth = frame.right - frame.left;
  const int frameHeight = frame.bottom - frame.top;
  const int left = owner.left + (owner.right - owner.left - frameWidth) / 2;
  const int top = owner.top + (owner.bottom - owner.top - frameHeight) / 2;
  progress_ = CreateWindowExW(exStyle, kProgressClass, L"", style, left, top, frameWidth, frameHeight, window_,
                              nullptr, instance, this);
  if (progress_ == nullptr) return;
  auto child = [&](const wchar_t *className, const std::wstring &text, DWORD childStyle, int id, const PixelRect &at) {
    HWND control = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | childStyle, at.left, at.top,
                                   at.width, at.height, progress_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
  };
  child(L"Static", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, kProgressTextId, layout.text);
  HWND bar = child(PROGRESS_CLASSW, L"", 0, kProgressBarId, layout.bar);
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  HWND cancel = child(L"Button", WideFromUtf8(kProgressCancelCaption), BS_DEFPUSHBUTTON | WS_TABSTOP,
                      kProgressCancelId, layout.cancel);
  // Owned by the window, so it stays over it; the window drops its input
  // meanwhile (PreTranslate) but is not disabled, so that its close box
  // still stops the operation and ends the program.
  ShowWindow(progress_, SW_SHOW);
  SetFocus(cancel);
}

void Form::ShowProgress(const window::Progress &progress, bool cancelEnabled) {
  if (progress_ == nullptr) CreateProgress();
  if (progress_ == nullptr) return;
  SetWindowTextW(progress_, WideFromUtf8(progress.title).c_str());
  SetWindowTextW(GetDlgItem(progress_, kProgressTextId), WideFromUtf8(progress.text).c_str());
  SendMessageW(GetDlgItem(progress_, kProgressBarId), PBM_SETPOS, static_cast<WPARAM>(progress.percent), 0);
  EnableWindow(GetDlgItem(progress_, kProgressCancelId), cancelEnabled ? TRUE : FALSE);
}

void Form::HideProgress() {
  if (progress_ == nullptr) return;
  // The window, and not another program, becomes the active window.
  if (GetActiveWindow() == progress_) SetActiveWindow(window_);
  // The member is cleared before the window is destroyed, so that code running during the
  // destruction already finds no dialog.
  HWND progress = std::exchange(progress_, nullptr);
  DestroyWindow(progress);
}

LRESULT CALLBACK Form::ProgressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams));
  }
  auto *form = reinterpret_cast<Form *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kProgressCancelId && form != nullptr) form->Perform(CancelAction());
      return 0;
    case WM_CLOSE:
      // The close box and Esc are "Abbrechen".
      if (form != nullptr) form->Perform(CancelAction());
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// --- The file commands ---------------------------------------------------------------

FileDialogs::SaveAnswer Form::AskSaveChanges(const Shown &shown, std::string_view question) {
  Apply({shown});
  const std::wstring caption = WideFromUtf8(kProgramName);
  // Yes, No and Cancel, captioned with the three answers.
  const ButtonCaption captions[] = {{IDYES, WideFromUtf8(editor::kAnswerSave)},
                                    {IDNO, WideFromUtf8(editor::kAnswerDiscard)},
                                    {IDCANCEL, WideFromUtf8(editor::kAnswerCancel)}};
  const int answer =
      CaptionedMessageBox(window_, WideFromUtf8(question), caption, MB_YESNOCANCEL | MB_ICONQUESTION, captions);
  if (answer == IDYES) return SaveAnswer::Save;
  if (answer == IDNO) return SaveAnswer::Discard;
  return SaveAnswer::Cancel;
}

// The wide dialogs, so that a file whose name the ANSI code page cannot
// spell is opened and saved as well.
std::optional<std::filesystem::path> Form::AskOpenFileName(const Shown &shown, const editor::FileType &type) {
  Apply({shown});
  const std::wstring filter = FilterOf(type);
  const std::wstring title = WideFromUtf8(kOpenDialogTitle);
  std::wstring name(kPathCharacters, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = kPathCharacters;
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  name.resize(name.find(L'\0'));
  return std::filesystem::path(name);
}

std::optional<std::filesystem::path> Form::AskSaveFileName(const Shown &shown, const editor::FileType &type,
                                                          const std::filesystem::path &suggested) {
  Apply({shown});
  const std::wstring filter = FilterOf(type);
  const std::wstring title = WideFromUtf8(SaveDialogTitle(type));
  const std::wstring extension = WideFromUtf8(type.extension);
  std::wstring name(kPathCharacters, L'\0');
  const std::wstring start = suggested.native();
  if (start.size() < kPathCharacters) std::copy(start.begin(), start.end(), name.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = kPathCharacters;
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = extension.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN |
                 OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  name.resize(name.find(L'\0'));
  return std::filesystem::path(name);
}

void Form::ShowContextMenu(HWND control, LPARAM where) {
  const Child *child = children_.EntryOf(control);
  if (child == nullptr) return;
  const std::vector<MenuEntry> entries = logic_.ContextMenu(child->name);
  if (entries.empty()) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // The text box keeps its own commands above the logic's.
  const ControlSpec *spec = FindControl(child->name);
  const bool textBox = spec != nullptr && spec->kind == ControlKind::MultiLineTextBox;
  if (textBox) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const bool selection = start != end;
    const bool hasText = GetWindowTextLengthW(control) > 0;
    for (const EditCommand &command : kEditCommands) {
      if (command.text == nullptr) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      bool enabled = true;
      switch (command.id) {
        case kUndo:
          enabled = SendMessageW(control, EM_CANUNDO, 0, 0) != 0;
          break;
        case kCut:
        case kCopy:
        case kClear:
          enabled = selection;
          break;
        case kPaste:
          enabled = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
          break;
        case kSelectAll:
          enabled = hasText;
          break;
        default:
          break;
      }
      AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), static_cast<UINT_PTR>(command.id),
                  command.text);
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  // The heading cannot be chosen.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const UINT heading = entries[i].heading ? MF_GRAYED : 0;
    AppendMenuW(menu, MF_STRING | heading, static_cast<UINT_PTR>(kFirstMenuEntryId + static_cast<int>(i)),
                WideFromUtf8(entries[i].text).c_str());
  }
  POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  if (where == -1) {
    // From the keyboard: at the box's top left corner.
    RECT box{};
    GetWindowRect(control, &box);
    at = {box.left + 4, box.top + 4};
  }
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
  DestroyMenu(menu);
  for (const EditCommand &command : kEditCommands) {
    if (command.text != nullptr && command.id == chosen) {
      SendMessageW(control, command.message, 0, command.lParam);
      return;
    }
  }
  const int entry = chosen - kFirstMenuEntryId;
  if (entry >= 0 && entry < static_cast<int>(entries.size())) Perform(entries[static_cast<std::size_t>(entry)].action);
}

void Form::OnDropFiles(WPARAM dropped) {
  auto drop = reinterpret_cast<HDROP>(dropped);
  std::vector<std::filesystem::path> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
    files.emplace_back(name);
  }
  DragFinish(drop);
  if (logic_.TakesDrop(files)) Perform(DropAction(std::move(files)));
}

LRESULT CALLBACK Form::EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *form = reinterpret_cast<Form *>(GetPropW(edit, L"OpgridForm"));
  // Without the property there is no form to ask, so the message gets the default handling.
  if (form == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
  if (message == WM_CONTEXTMENU) {
    form->ShowContextMenu(edit, lParam);
    // Not passed on, so the edit control does not open its own menu as well.
    return 0;
  }
  const WNDPROC own = form->editProcedure_;
  if (message == WM_NCDESTROY) {
    // The form is unhooked with the last message: the property goes and the control's own
    // procedure is put back. `own` was read before, so the message can still be passed to it.
    RemovePropW(edit, L"OpgridForm");
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
  }
  // Through CallWindowProcW and not as a direct call, because the stored value may be a handle
  // that only this function understands.
  return CallWindowProcW(own, edit, message, wParam, lParam);
}

}  // namespace opgrid::window::win32
