// SPDX-License-Identifier: MIT
// A flag raised for as long as a scope runs, then put back as it was.
#ifndef OPGRID_WINDOW_SCOPED_FLAG_H
#define OPGRID_WINDOW_SCOPED_FLAG_H

#include <utility>

namespace opgrid::window {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool &flag) : flag_(flag), previous_(std::exchange(flag, true)) {}
  ~ScopedFlag() { flag_ = previous_; }
  ScopedFlag(const ScopedFlag &) = delete;
  ScopedFlag &operator=(const ScopedFlag &) = delete;

 private:
  bool &flag_;
  bool previous_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_SCOPED_FLAG_H
