// The main window drawn with the system's own controls: a renderer of the
// layout table and the same thin wiring to the program model and the device
// link as the window on the other platforms. Each control event calls one
// operation; the model tells the window what to change through
// ListingObserver, and the device link reads and writes its few controls
// through DeviceView.
#ifndef OPGRID_WINDOW_WIN32_FORM_H
#define OPGRID_WINDOW_WIN32_FORM_H

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devicelink/device_panel.h"
#include "editor/program_listing.h"
#include "window/layout_table.h"

namespace opgrid::window::win32 {

// The font of the controls that have none of their own in the layout table.
inline constexpr FontSpec kStandardFont{"MS Sans Serif", 825, false};

// Declares the process aware of the system's DPI, so that the window is laid
// out in real pixels instead of being stretched by the system. Call before
// the first window exists.
void DeclareDpiAware();

// Twips to pixels at `dpi` dots per inch, rounded to the nearest pixel; at 96
// this is the layout table's own TwipsToPixels.
int ScaleTwips(int twips, int dpi);
// A rectangle in twips as pixels at `dpi`; both edges are rounded, as the
// layout table's ToPixels does at 96, and a line is one pixel thick.
PixelRect ScaleRect(const TwipsRect &rect, ControlKind kind, int dpi);
// A font's character height in pixels at `dpi`.
int ScaleFont(int hundredthsOfPoint, int dpi);

// The height of one line of text in `font`, in pixels.
int LineHeight(HFONT font);

// The label whose caption spaces the grid's column digits with runs of blanks.
inline constexpr std::string_view kColumnDigitsLabel = "Label22";

// Drawing advances for a caption of words (here single digits) between runs
// of blanks, from the font's own `advances` (pixels per character): each run
// of blanks is widened or narrowed so that the word after it is centred on
// `targets[k]` (pixels from the caption's start; k counts the words), never
// narrower than nothing. Words without a target keep the font's spacing.
// Advances are whole pixels whose sums follow the exact positions.
std::vector<int> SpreadBlanks(std::wstring_view caption, const std::vector<int> &advances,
                              const std::vector<double> &targets);

class Form final : public editor::ListingObserver, public devicelink::DeviceView {
 public:
  // Called once the window has been destroyed.
  using Destroyed = std::function<void()>;

  // Builds the window with all its controls, centred on the work area and
  // still hidden, with an empty program in the listing view.
  explicit Form(Destroyed destroyed = {});
  ~Form();
  Form(const Form &) = delete;
  Form &operator=(const Form &) = delete;

  void Show(int showCommand);
  // Routes a queued message to the window's keyboard navigation; true when
  // it was handled there.
  bool PreTranslate(MSG &message);

  HWND Handle() const { return window_; }
  // The control that the layout table calls `name` ("List1", "Grid1A"), or
  // nullptr.
  HWND Control(std::string_view name) const;
  int Dpi() const { return dpi_; }
  const editor::ProgramListing &Listing() const { return listing_; }

  // ListingObserver
  void LineAppended(int index, const std::string &listingLine, const std::string &byteEntry) override;
  void LastLineRemoved(int index) override;
  void AllLinesRemoved() override;
  void SelectionChanged(std::optional<int> line) override;
  void ListingTextAppended(std::string_view text) override;
  void ListingTextReplaced(const std::string &text) override;
  void ViewChanged(editor::View view) override;

  // DeviceView
  std::string PortNumberText() const override;
  std::string PageCountText() const override;
  void SetPortStateCaption(std::string_view caption) override;
  void SetOutputsCaption(std::string_view caption) override;
  void ShowMessage(std::string_view text) override;
  bool Ask(std::string_view question) override;

 private:
  struct Child {
    std::string_view name;
    HWND window;
    std::function<void(int notification)> onCommand;  // empty: no event
  };

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void CreateControls();
  HWND CreateControl(const ControlSpec &spec, int id);
  HWND CreateGridButton(const GridButtonSpec &spec, int id);
  HFONT FontFor(const std::optional<FontSpec> &font);
  // Fits the column digits' spacing to the grid built in the same font.
  void AlignColumnDigits(HWND label, const ControlSpec &spec);
  void DrawColumnDigits(const DRAWITEMSTRUCT &item) const;
  void ConnectEvents();
  void OnClick(std::string_view name, std::function<void()> operation);
  // Runs a device operation; input that queued up while it held the thread
  // is dropped, since the window takes none while it works.
  void RunDeviceOperation(void (devicelink::DevicePanel::*operation)());
  void OnListingTextEdited();
  std::wstring TextOf(std::string_view name) const;

  Destroyed destroyed_;
  HWND window_ = nullptr;
  int dpi_ = 96;
  std::vector<Child> children_;  // by control id minus kFirstControlId
  std::vector<std::pair<FontSpec, HFONT>> fonts_;
  HWND line_ = nullptr;  // drawn in the workspace colour
  HWND columnDigits_ = nullptr;
  std::vector<int> columnDigitAdvances_;
  bool updatingListingText_ = false;

  editor::ProgramListing listing_;
  std::unique_ptr<devicelink::DevicePanel> device_;
};

}  // namespace opgrid::window::win32

#endif  // OPGRID_WINDOW_WIN32_FORM_H
