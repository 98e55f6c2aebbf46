#include "window/win32/form.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "window/win32/text_encoding.h"

namespace opgrid::window::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"OpgridForm1";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;
// Control ids start above IDOK and IDCANCEL, which the keyboard navigation
// sends for Enter and Esc.
constexpr int kFirstControlId = 1000;

struct ControlClass {
  const wchar_t *name;
  DWORD style;
  DWORD exStyle;
};

ControlClass ClassFor(const ControlSpec &spec) {
  switch (spec.kind) {
    case ControlKind::Label:
      // The column digits are drawn by the window, spaced over the grid.
      if (spec.name == kColumnDigitsLabel) return {L"Static", SS_OWNERDRAW, 0};
      return {L"Static", static_cast<DWORD>(SS_NOPREFIX | (spec.wrapsCaption ? SS_LEFT : SS_LEFTNOWORDWRAP)), 0};
    case ControlKind::PushButton:
      return {L"Button", static_cast<DWORD>(BS_PUSHBUTTON | WS_TABSTOP | (spec.wrapsCaption ? BS_MULTILINE : 0)), 0};
    case ControlKind::ListBox:
      return {L"ListBox", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::TextBox:
      return {L"Edit", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::MultiLineTextBox:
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

int Round(long long numerator, long long denominator) {
  return static_cast<int>(numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator)
                                         : -((-2 * numerator + denominator) / (2 * denominator)));
}

bool SameFont(const FontSpec &a, const FontSpec &b) {
  return a.family == b.family && a.hundredthsOfPoint == b.hundredthsOfPoint && a.bold == b.bold;
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  registered = RegisterClassExW(&windowClass) != 0;
}

// The window's frame around a client area of the layout's size, centred on
// the work area of the primary screen (kept on it when it does not fit).
RECT CentredFrame(int dpi) {
  RECT frame{0, 0, ScaleTwips(kClientWidthTwips, dpi), ScaleTwips(kClientHeightTwips, dpi)};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, kWindowExStyle);
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
  const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
  return {left, top, left + width, top + height};
}

std::wstring WideWindowText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

}  // namespace

int LineHeight(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return metrics.tmHeight;
}

void DeclareDpiAware() {
  // Looked up by name: systems older than Vista lack it and are DPI-unaware anyway.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  using SetProcessDpiAwareFunction = BOOL(WINAPI *)();
  auto setAware = reinterpret_cast<SetProcessDpiAwareFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (setAware != nullptr) setAware();
}

int ScaleTwips(int twips, int dpi) { return Round(static_cast<long long>(twips) * dpi, 1440); }

PixelRect ScaleRect(const TwipsRect &rect, ControlKind kind, int dpi) {
  const int left = ScaleTwips(rect.left, dpi);
  const int top = ScaleTwips(rect.top, dpi);
  int width = ScaleTwips(rect.left + rect.width, dpi) - left;
  int height = ScaleTwips(rect.top + rect.height, dpi) - top;
  if (kind == ControlKind::Line) {
    width = std::max(width, 1);
    height = std::max(height, 1);
  }
  return {left, top, width, height};
}

int ScaleFont(int hundredthsOfPoint, int dpi) { return Round(static_cast<long long>(hundredthsOfPoint) * dpi, 7200); }

std::vector<int> SpreadBlanks(std::wstring_view caption, const std::vector<int> &advances,
                              const std::vector<double> &targets) {
  const std::size_t count = std::min(caption.size(), advances.size());
  std::vector<double> widths(advances.begin(), advances.begin() + static_cast<std::ptrdiff_t>(count));
  double x = 0;  // where the current run of blanks starts, as drawn
  std::size_t word = 0;
  for (std::size_t i = 0; i < count;) {
    std::size_t runEnd = i;
    while (runEnd < count && caption[runEnd] == L' ') ++runEnd;
    std::size_t wordEnd = runEnd;
    double wordWidth = 0;
    while (wordEnd < count && caption[wordEnd] != L' ') wordWidth += advances[wordEnd++];
    const std::size_t blanks = runEnd - i;
    if (blanks > 0 && wordEnd > runEnd && word < targets.size()) {
      const double run = std::max(targets[word] - wordWidth / 2 - x, 0.0);
      for (std::size_t b = i; b < runEnd; ++b) widths[b] = run / static_cast<double>(blanks);
    }
    for (std::size_t b = i; b < runEnd; ++b) x += widths[b];
    x += wordWidth;
    if (wordEnd > runEnd) ++word;
    i = wordEnd;
  }
  std::vector<int> spread;
  double position = 0;
  int drawn = 0;
  for (const double width : widths) {
    position += width;
    const int next = static_cast<int>(position + 0.5);
    spread.push_back(next - drawn);
    drawn = next;
  }
  return spread;
}

Form::Form(Destroyed destroyed) : destroyed_(std::move(destroyed)), dpi_(SystemDpi()) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(instance, &Form::WindowProcedure);
  const RECT frame = CentredFrame(dpi_);
  const std::wstring caption = WideFromUtf8(kWindowCaption);
  CreateWindowExW(kWindowExStyle, kWindowClass, caption.c_str(), kWindowStyle, frame.left, frame.top,
                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  CreateControls();
  ConnectEvents();
  listing_.SetObserver(this);
  // This window still ends the program after naming a missing library.
  device_ = devicelink::CreateDeviceLink(*this, listing_, [] { std::exit(EXIT_FAILURE); });
}

Form::~Form() {
  listing_.SetObserver(nullptr);
  // Destroyed directly, without WM_CLOSE: the device link is not told.
  if (window_ != nullptr) DestroyWindow(window_);
  for (auto &font : fonts_) DeleteObject(font.second);
}

void Form::Show(int showCommand) {
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

bool Form::PreTranslate(MSG &message) { return window_ != nullptr && IsDialogMessageW(window_, &message); }

HWND Form::Control(std::string_view name) const {
  for (const Child &child : children_) {
    if (child.name == name) return child.window;
  }
  return nullptr;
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
    children_.push_back({spec.name, control, {}});
    previous = &spec;
    if (spec.name == kGridFollows) {
      for (const GridButtonSpec &button : GridButtons()) {
        const int buttonId = kFirstControlId + static_cast<int>(children_.size());
        children_.push_back({button.name, CreateGridButton(button, buttonId), {}});
      }
    }
  }
}

HWND Form::CreateControl(const ControlSpec &spec, int id) {
  ControlClass controlClass = ClassFor(spec);
  HFONT font = FontFor(spec.font);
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
      if (spec.name == kColumnDigitsLabel) AlignColumnDigits(control, spec);
      break;
    default:
      break;
  }
  return control;
}

void Form::AlignColumnDigits(HWND label, const ControlSpec &spec) {
  columnDigits_ = label;
  // The centre of each grid column, from the label's left edge.
  const int labelLeft = ScaleRect(spec.rect, spec.kind, dpi_).left;
  std::vector<int> left(15, INT_MAX);
  std::vector<int> right(15, INT_MIN);
  for (const GridButtonSpec &button : GridButtons()) {
    const PixelRect rect = ScaleRect(button.rect, ControlKind::PushButton, dpi_);
    const std::size_t column = button.entry->commandNibble;
    left[column] = std::min(left[column], rect.left);
    right[column] = std::max(right[column], rect.left + rect.width);
  }
  std::vector<double> targets;
  for (std::size_t column = 1; column < left.size(); ++column) {
    if (left[column] <= right[column]) targets.push_back((left[column] + right[column]) / 2.0 - labelLeft);
  }
  const std::wstring caption = WideFromUtf8(spec.text);
  std::vector<int> extents(caption.size());
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, FontFor(spec.font));
  SIZE size{};
  GetTextExtentExPointW(dc, caption.c_str(), static_cast<int>(caption.size()), 0, nullptr, extents.data(), &size);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  std::vector<int> advances(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) advances[i] = extents[i] - (i > 0 ? extents[i - 1] : 0);
  columnDigitAdvances_ = SpreadBlanks(caption, advances, targets);
}

void Form::DrawColumnDigits(const DRAWITEMSTRUCT &item) const {
  const std::wstring caption = WideWindowText(item.hwndItem);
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
  const DWORD style = WS_CHILD | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | (spec.visible ? WS_VISIBLE : 0);
  const std::wstring caption = WideFromUtf8(spec.entry->caption);
  HWND button = CreateWindowExW(0, L"Button", caption.c_str(), style, rect.left, rect.top, rect.width, rect.height,
                                window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(std::nullopt)), FALSE);
  return button;
}

HFONT Form::FontFor(const std::optional<FontSpec> &font) {
  const FontSpec spec = font.value_or(kStandardFont);
  for (const auto &[known, handle] : fonts_) {
    if (SameFont(known, spec)) return handle;
  }
  const std::wstring family = WideFromUtf8(spec.family);
  HFONT handle = CreateFontW(-ScaleFont(spec.hundredthsOfPoint, dpi_), 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL,
                             FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, family.c_str());
  fonts_.emplace_back(spec, handle);
  return handle;
}

// --- Events --------------------------------------------------------------------

void Form::ConnectEvents() {
  using editor::View;
  using devicelink::DevicePanel;
  // Every instruction button has the one handler, given its catalogue entry.
  for (const GridButtonSpec &button : GridButtons()) {
    const editor::CatalogueEntry *entry = button.entry;
    OnClick(button.name, [this, entry] {
      listing_.AppendInstruction(entry->value, entry->codeText, entry->mnemonic, entry->echoToListingText);
    });
  }
  OnClick("Command195", [this] { listing_.AppendFFPair(); });
  OnClick("Command115", [this] { listing_.DeleteLastInstruction(); });
  OnClick("Command114", [this] { listing_.NewProgram(); });
  OnClick("Option1", [this] { listing_.ShowView(View::ListingView); });
  OnClick("Option2", [this] { listing_.ShowView(View::ByteView); });
  OnClick("Option3", [this] { listing_.ShowView(View::ListingTextView); });
  OnClick("Command188", [this] { RunDeviceOperation(&DevicePanel::OpenPort); });
  OnClick("Command189", [this] { RunDeviceOperation(&DevicePanel::ClosePort); });
  OnClick("Command89", [this] { RunDeviceOperation(&DevicePanel::PulseReset); });
  OnClick("Command90", [this] { RunDeviceOperation(&DevicePanel::PressS2); });
  OnClick("Command197", [this] { RunDeviceOperation(&DevicePanel::SelectPage); });
  OnClick("Command190", [this] { RunDeviceOperation(&DevicePanel::TransferProgram); });

  for (Child &child : children_) {
    if (child.name == "List1") {
      HWND list = child.window;
      child.onCommand = [this, list](int notification) {
        if (notification != LBN_SELCHANGE) return;
        const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
        listing_.SelectLine(selected == LB_ERR ? std::nullopt : std::optional<int>(static_cast<int>(selected)));
      };
    } else if (child.name == "Text3") {
      child.onCommand = [this](int notification) {
        if (notification == EN_CHANGE) OnListingTextEdited();
      };
    }
  }
}

void Form::OnClick(std::string_view name, std::function<void()> operation) {
  for (Child &child : children_) {
    if (child.name != name) continue;
    child.onCommand = [operation = std::move(operation)](int notification) {
      if (notification == BN_CLICKED) operation();
    };
  }
}

void Form::RunDeviceOperation(void (devicelink::DevicePanel::*operation)()) {
  ((*device_).*operation)();
  MSG dropped;
  while (PeekMessageW(&dropped, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (PeekMessageW(&dropped, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

void Form::OnListingTextEdited() {
  if (updatingListingText_) return;
  listing_.SetListingText(Utf8FromWide(TextOf("Text3")));
}

std::wstring Form::TextOf(std::string_view name) const { return WideWindowText(Control(name)); }

// --- The window's messages -------------------------------------------------------

LRESULT CALLBACK Form::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto *form = static_cast<Form *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
    form->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto *form = reinterpret_cast<Form *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int index = LOWORD(wParam) - kFirstControlId;
      if (index >= 0 && index < static_cast<int>(children_.size()) && children_[index].onCommand) {
        children_[index].onCommand(HIWORD(wParam));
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
    case WM_CLOSE:
      if (device_) device_->WindowClosing();
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      if (destroyed_) destroyed_();
      return 0;
    case WM_NCDESTROY: {
      HWND window = window_;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// --- ListingObserver -------------------------------------------------------------

void Form::LineAppended(int index, const std::string &listingLine, const std::string &byteEntry) {
  SendMessageW(Control("List1"), LB_INSERTSTRING, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(WideFromUtf8(listingLine).c_str()));
  SendMessageW(Control("List2"), LB_INSERTSTRING, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(WideFromUtf8(byteEntry).c_str()));
}

void Form::LastLineRemoved(int index) {
  SendMessageW(Control("List1"), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageW(Control("List2"), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void Form::AllLinesRemoved() {
  SendMessageW(Control("List1"), LB_RESETCONTENT, 0, 0);
  SendMessageW(Control("List2"), LB_RESETCONTENT, 0, 0);
}

void Form::SelectionChanged(std::optional<int> line) {
  // Selecting also scrolls the line into view.
  SendMessageW(Control("List1"), LB_SETCURSEL, line ? static_cast<WPARAM>(*line) : static_cast<WPARAM>(-1), 0);
}

void Form::ListingTextAppended(std::string_view text) {
  HWND edit = Control("Text3");
  updatingListingText_ = true;
  DWORD selectionStart = 0;
  DWORD selectionEnd = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart), reinterpret_cast<LPARAM>(&selectionEnd));
  const int end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
  // The user's caret and selection stay where they were.
  SendMessageW(edit, EM_SETSEL, selectionStart, static_cast<LPARAM>(selectionEnd));
  updatingListingText_ = false;
}

void Form::ListingTextReplaced(const std::string &text) {
  updatingListingText_ = true;
  SetWindowTextW(Control("Text3"), WideFromUtf8(text).c_str());
  updatingListingText_ = false;
}

void Form::ViewChanged(editor::View view) {
  using editor::View;
  ShowWindow(Control("List1"), view == View::ListingView ? SW_SHOW : SW_HIDE);
  ShowWindow(Control("List2"), view == View::ByteView ? SW_SHOW : SW_HIDE);
  ShowWindow(Control("Text3"), view == View::ListingTextView ? SW_SHOW : SW_HIDE);
}

// --- DeviceView --------------------------------------------------------------------

std::string Form::PortNumberText() const { return AnsiFromWide(TextOf("Text2")); }

std::string Form::PageCountText() const { return AnsiFromWide(TextOf("Text4")); }

void Form::SetPortStateCaption(std::string_view caption) {
  SetWindowTextW(Control("Label11"), WideFromUtf8(caption).c_str());
}

void Form::SetOutputsCaption(std::string_view caption) {
  SetWindowTextW(Control("Label21"), WideFromUtf8(caption).c_str());
}

void Form::ShowMessage(std::string_view text) {
  const std::wstring caption = WideFromUtf8(kProgramName);
  MessageBoxW(window_, WideFromUtf8(text).c_str(), caption.c_str(), MB_OK);
}

bool Form::Ask(std::string_view question) {
  const std::wstring caption = WideFromUtf8(kProgramName);
  return MessageBoxW(window_, WideFromUtf8(question).c_str(), caption.c_str(), MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

}  // namespace opgrid::window::win32
