// SPDX-License-Identifier: MIT
// The seam from the window's logic to the simulation window beside it: the
// logic says when it opens, what program the window holds and when the
// window closes; composition.h puts the simulation window behind it.
#ifndef OPGRID_WINDOW_SIMULATION_LINK_H
#define OPGRID_WINDOW_SIMULATION_LINK_H

#include <cstdint>
#include <span>

namespace opgrid::window {

class SimulationLink {
 public:
  // Opens the simulation window beside the window with `program`, or brings
  // the one that is open to the front.
  virtual void Show(std::span<const std::uint8_t> program) = 0;
  // The window's program is now `program`.
  virtual void ProgramChanged(std::span<const std::uint8_t> program) = 0;
  // The window closes, and the simulation window with it.
  virtual void Close() = 0;

 protected:
  ~SimulationLink() = default;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_SIMULATION_LINK_H
