// SPDX-License-Identifier: MIT
// The native controls that a renderer made from a layout table, each under
// its name there, in the order they were made: found by name, or by the
// native control itself (a widget, a window handle). Free of any toolkit, so
// that every window of both renderers keeps its controls alike.
#ifndef OPGRID_WINDOW_NAMED_CONTROLS_H
#define OPGRID_WINDOW_NAMED_CONTROLS_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace opgrid::window {

template <typename Control>
class NamedControls {
 public:
  struct Entry {
    std::string_view name;
    Control control;
  };

  void Add(std::string_view name, Control control) { entries_.push_back({name, control}); }

  // The control named `name`; a null control where there is none.
  Control Find(std::string_view name) const {
    for (const Entry &entry : entries_) {
      if (entry.name == name) return entry.control;
    }
    return Control{};
  }

  // The entry of `control`, or nullptr where it is none of these. (Any
  // pointer that compares with a control will do, such as a widget's base.)
  template <typename Other>
  const Entry *EntryOf(const Other &control) const {
    for (const Entry &entry : entries_) {
      if (entry.control == control) return &entry;
    }
    return nullptr;
  }

  // The name of `control`; empty where it is none of these.
  template <typename Other>
  std::string_view NameOf(const Other &control) const {
    const Entry *entry = EntryOf(control);
    return entry != nullptr ? entry->name : std::string_view{};
  }

  // In the order they were added.
  std::size_t size() const { return entries_.size(); }
  const Entry &operator[](std::size_t index) const { return entries_[index]; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_NAMED_CONTROLS_H
