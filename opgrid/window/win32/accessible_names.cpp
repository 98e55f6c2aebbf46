// SPDX-License-Identifier: MIT
#include "window/win32/accessible_names.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>

#include "window/win32/text_encoding.h"

namespace opgrid::window::win32 {
namespace {

// Child id 0 (CHILDID_SELF) means the control as a whole; the ids from 1 mean its lines.
bool IsSelf(const VARIANT &child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Hands the caller a new BSTR, which the caller must free. An empty text still gives an allocated
// string, so a null result means that memory ran out.
HRESULT Give(const std::wstring &text, BSTR *result) {
  if (result == nullptr) return E_POINTER;
  *result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *result != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The system's object for the control, passed through except for the three
// texts that the control itself gives.
class NamedAccessible final : public IAccessible {
 public:
  // Takes over the reference to `standard`, the system's object for the
  // control `control`.
  NamedAccessible(HWND control, IAccessible *standard, const AccessibleTexts &texts)
      : control_(control), standard_(standard), texts_(texts) {
    // Decided once, at construction: if the system's object does not report the role of a list,
    // ownList_ is set and this object answers for the list and its lines itself. Where the system
    // reports ROLE_SYSTEM_LIST, the lines stay with the system's object.
    if (texts_.listBox) {
      VARIANT self{};
      self.vt = VT_I4;
      self.lVal = CHILDID_SELF;
      VARIANT role{};
      ownList_ = FAILED(standard_->get_accRole(self, &role)) || role.vt != VT_I4 || role.lVal != ROLE_SYSTEM_LIST;
      // The role may come back as a string instead of a number, which would have to be freed.
      VariantClear(&role);
    }
  }
  // A copy would release the reference to the system's object a second time.
  NamedAccessible(const NamedAccessible &) = delete;
  NamedAccessible &operator=(const NamedAccessible &) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **object) override {
    if (object == nullptr) return E_POINTER;
    // These three are answered with this object itself. Passed on, they would lead the caller to
    // the system's object and past the replaced texts.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) || IsEqualIID(id, IID_IAccessible)) {
      *object = static_cast<IAccessible *>(this);
      AddRef();
      return S_OK;
    }
    // The system object's other interfaces (its window, its children).
    return standard_->QueryInterface(id, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local, because the member is gone once the object has deleted itself.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override { return standard_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo **info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR *names, UINT count, LCID locale,
                                          DISPID *ids) override {
    return standard_->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS *parameters,
                                   VARIANT *result, EXCEPINFO *exception, UINT *argumentError) override {
    return standard_->Invoke(member, id, locale, flags, parameters, result, exception, argumentError);
  }

  // IAccessible: the three texts
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override {
    // The given name comes first, then the text of a line, then the system's answer. An empty name
    // falls through, so the control keeps its own.
    if (IsSelf(child) && !texts_.name.empty()) return Give(texts_.name, name);
    // Line() gives -1 unless ownList_ is set, so for other controls this step is passed over.
    if (const int line = Line(child); line >= 0) return Give(LineText(line), name);
    return standard_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *description) override {
    if (IsSelf(child) && !texts_.description.empty()) return Give(texts_.description, description);
    return standard_->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *shortcut) override {
    if (IsSelf(child) && !texts_.shortcut.empty()) return Give(texts_.shortcut, shortcut);
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }

  // IAccessible: everything else as the system has it
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long *count) override {
    if (!ownList_) return standard_->get_accChildCount(count);
    if (count == nullptr) return E_POINTER;
    *count = static_cast<long>(std::max<LRESULT>(SendMessageW(control_, LB_GETCOUNT, 0, 0), 0));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **object) override {
    if (Line(child) < 0 || object == nullptr) return standard_->get_accChild(child, object);
    *object = nullptr;  // a line is a simple element of the list
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) override {
    if (IsSelf(child) && texts_.captionIsValue) return Give(Caption(), value);
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) override {
    if (ownList_ && role != nullptr && (IsSelf(child) || Line(child) >= 0)) {
      role->vt = VT_I4;
      role->lVal = IsSelf(child) ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
      return S_OK;
    }
    const HRESULT result = standard_->get_accRole(child, role);
    if (IsSelf(child) && texts_.role != 0 && role != nullptr &&
        (FAILED(result) || (role->vt == VT_I4 && role->lVal == ROLE_SYSTEM_CLIENT))) {
      role->vt = VT_I4;
      role->lVal = texts_.role;
      return S_OK;
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) override {
    const int line = Line(child);
    if (line < 0 && texts_.checkable && IsSelf(child) && state != nullptr) {
      const HRESULT result = standard_->get_accState(child, state);
      if (SUCCEEDED(result) && state->vt == VT_I4 &&
          SendMessageW(control_, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        state->lVal |= STATE_SYSTEM_CHECKED;
      }
      return result;
    }
    if (line < 0 || state == nullptr) return standard_->get_accState(child, state);
    long flags = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (SendMessageW(control_, LB_GETSEL, static_cast<WPARAM>(line), 0) > 0) flags |= STATE_SYSTEM_SELECTED;
    if (GetFocus() == control_ && SendMessageW(control_, LB_GETCARETINDEX, 0, 0) == line) flags |= STATE_SYSTEM_FOCUSED;
    RECT item{};
    RECT client{};
    GetClientRect(control_, &client);
    SendMessageW(control_, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&item));
    if (item.bottom <= client.top || item.top >= client.bottom) flags |= STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_INVISIBLE;
    state->vt = VT_I4;
    state->lVal = flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child, long *topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *child) override {
    if (!ownList_ || child == nullptr || GetFocus() != control_) return standard_->get_accFocus(child);
    const LRESULT caret = SendMessageW(control_, LB_GETCARETINDEX, 0, 0);
    child->vt = VT_I4;
    child->lVal = caret >= 0 && caret < SendMessageW(control_, LB_GETCOUNT, 0, 0) ? static_cast<long>(caret + 1)
                                                                                   : CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(long *left, long *top, long *width, long *height, VARIANT child) override {
    const int line = Line(child);
    if (line < 0) return standard_->accLocation(left, top, width, height, child);
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    RECT item{};
    SendMessageW(control_, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&item));
    MapWindowPoints(control_, nullptr, reinterpret_cast<POINT *>(&item), 2);
    *left = item.left;
    *top = item.top;
    *width = item.right - item.left;
    *height = item.bottom - item.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT *end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT *child) override {
    return standard_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return standard_->accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return standard_->put_accName(child, name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  // Private, so that the object can only end through Release(). It gives back the reference to the
  // system's object that the constructor took over.
  ~NamedAccessible() { standard_->Release(); }

  // The line (from 0) that `child` (from 1) stands for when this object
  // announces the list itself, else -1.
  int Line(const VARIANT &child) const {
    if (!ownList_ || child.vt != VT_I4 || child.lVal <= 0) return -1;
    const LRESULT count = SendMessageW(control_, LB_GETCOUNT, 0, 0);
    return child.lVal <= count ? static_cast<int>(child.lVal - 1) : -1;
  }
  std::wstring Caption() const { return WindowTextOf(control_); }
  std::wstring LineText(int line) const {
    const LRESULT length = SendMessageW(control_, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(control_, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
  }

  // Starts with the creator's own reference, which AnswerScreenReaders gives back after handing
  // the object out.
  LONG references_ = 1;
  HWND control_;
  IAccessible *standard_;
  // A copy, because a screen reader may hold this object longer than the control and its texts
  // exist.
  AccessibleTexts texts_;
  bool ownList_ = false;
};

// Together with the procedure this id names the subclass, so the same pair must be used to set and
// to remove it.
constexpr UINT_PTR kSubclassId = 0x0A11;

LRESULT CALLBACK AnswerScreenReaders(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                                     DWORD_PTR texts) {
  // Only the low 32 bits of lParam are compared: the object id is a negative 32-bit number, and
  // its upper half may arrive differently in a 64-bit process.
  if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT)) {
    IAccessible *standard = nullptr;
    if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                            reinterpret_cast<void **>(&standard)))) {
      auto *named = new NamedAccessible(control, standard, *reinterpret_cast<const AccessibleTexts *>(texts));
      // LresultFromObject takes the references it needs, so the one from `new` is given back at
      // once. If the system's object cannot be created, the message goes on to the control's
      // default answer.
      const LRESULT result = LresultFromObject(IID_IAccessible, wParam, named);
      named->Release();
      return result;
    }
  } else if (message == WM_NCDESTROY) {
    // The subclass has to be removed before the window is gone. The message still goes on to the
    // control below.
    RemoveWindowSubclass(control, &AnswerScreenReaders, kSubclassId);
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

// Only the address of `texts` is stored. A second call for the same control replaces the address
// instead of adding another subclass.
void GiveAccessibleTexts(HWND control, const AccessibleTexts &texts) {
  SetWindowSubclass(control, &AnswerScreenReaders, kSubclassId, reinterpret_cast<DWORD_PTR>(&texts));
}

}  // namespace opgrid::window::win32
