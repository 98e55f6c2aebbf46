// SPDX-License-Identifier: MIT
// The operating-system services that the library core is written against.
//
// On Windows each function is the Win32 call of the same name, called exactly
// as given here. On Linux they are a stand-in on termios, ioctl, poll, flock
// and clock_gettime with the same observable behaviour. The core's tests link
// a fake of this layer instead (a link-time seam: no virtual calls).
//
// Results named BOOL-like are the system's success value passed on unchanged:
// nonzero on success, 0 on failure.
#ifndef LINEIO_OS_H
#define LINEIO_OS_H

#include <cstdint>

namespace lineio::os {

// A handle as the system gives it. 0 is never a valid handle; the failure
// value of an open is all bits set.
using Handle = std::uintptr_t;
inline constexpr Handle kInvalidHandle = ~Handle{0};

// The port's line settings, laid out as the Win32 DCB (28 bytes).
struct Dcb {
  std::uint32_t DCBlength = sizeof(Dcb);
  std::uint32_t BaudRate = 0;
  std::uint32_t flags = 0;  // fBinary (bit 0) ... fAbortOnError (bit 14)
  std::uint16_t wReserved = 0;
  std::uint16_t XonLim = 0;
  std::uint16_t XoffLim = 0;
  std::uint8_t ByteSize = 0;
  std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  std::uint16_t wReserved1 = 0;
};
static_assert(sizeof(Dcb) == 28);

// Bits of Dcb::flags.
inline constexpr std::uint32_t kFBinary = 0x0001;
inline constexpr std::uint32_t kFParity = 0x0002;
inline constexpr std::uint32_t kFOutxCtsFlow = 0x0004;
inline constexpr std::uint32_t kFOutxDsrFlow = 0x0008;
inline constexpr std::uint32_t kFDtrControlMask = 0x0030;  // see kDtrControlShift
inline constexpr std::uint32_t kFDsrSensitivity = 0x0040;
inline constexpr std::uint32_t kFTXContinueOnXoff = 0x0080;
inline constexpr std::uint32_t kFOutX = 0x0100;
inline constexpr std::uint32_t kFInX = 0x0200;
inline constexpr std::uint32_t kFErrorChar = 0x0400;
inline constexpr std::uint32_t kFNull = 0x0800;
inline constexpr std::uint32_t kFRtsControlMask = 0x3000;  // see kRtsControlShift
inline constexpr std::uint32_t kFAbortOnError = 0x4000;

// The two-bit DTR and RTS control fields of Dcb::flags: where they sit and
// what their codes mean (toggle exists for RTS only).
inline constexpr std::uint32_t kDtrControlShift = 4;
inline constexpr std::uint32_t kRtsControlShift = 12;
inline constexpr std::uint32_t kControlDisable = 0;
inline constexpr std::uint32_t kControlEnable = 1;
inline constexpr std::uint32_t kControlHandshake = 2;
inline constexpr std::uint32_t kRtsControlToggle = 3;
static_assert(kFDtrControlMask == 3u << kDtrControlShift && kFRtsControlMask == 3u << kRtsControlShift);

// The control code of a field (kDtrControlShift or kRtsControlShift) in `flags`.
constexpr std::uint32_t ControlOf(std::uint32_t flags, std::uint32_t shift) { return (flags >> shift) & 3u; }

// Milliseconds, in the order of the fields of the Win32 COMMTIMEOUTS.
struct CommTimeouts {
  std::uint32_t ReadIntervalTimeout;
  std::uint32_t ReadTotalTimeoutMultiplier;
  std::uint32_t ReadTotalTimeoutConstant;
  std::uint32_t WriteTotalTimeoutMultiplier;
  std::uint32_t WriteTotalTimeoutConstant;
};

// Laid out as the Win32 COMSTAT.
struct ComStat {
  std::uint32_t flags;
  std::uint32_t cbInQue;
  std::uint32_t cbOutQue;
};

inline constexpr std::uint32_t kPurgeTxAbort = 0x1;
inline constexpr std::uint32_t kPurgeRxAbort = 0x2;
inline constexpr std::uint32_t kPurgeTxClear = 0x4;
inline constexpr std::uint32_t kPurgeRxClear = 0x8;

inline constexpr std::uint32_t kSetRts = 3;
inline constexpr std::uint32_t kClrRts = 4;
inline constexpr std::uint32_t kSetDtr = 5;
inline constexpr std::uint32_t kClrDtr = 6;
inline constexpr std::uint32_t kSetBreak = 8;
inline constexpr std::uint32_t kClrBreak = 9;

inline constexpr std::uint32_t kMsCtsOn = 0x10;
inline constexpr std::uint32_t kMsDsrOn = 0x20;
inline constexpr std::uint32_t kMsRingOn = 0x40;
inline constexpr std::uint32_t kMsRlsdOn = 0x80;

inline constexpr std::uint32_t kNormalPriorityClass = 0x20;
inline constexpr std::uint32_t kRealtimePriorityClass = 0x100;

// CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
// 0, nullptr): opens an existing device for reading and writing, exclusively,
// for synchronous transfers. Only the port names "COM1" to "COM255" of
// port_name.h are opened; every other name fails as a missing port does, so
// that no file and no other device is ever opened. Failure: kInvalidHandle.
Handle CreateFileA(const char *name);
int CloseHandle(Handle handle);
int GetCommState(Handle handle, Dcb *dcb);
// Fills `dcb` from a mode text; on a parse error returns 0 and leaves it as it was.
int BuildCommDCBA(const char *mode, Dcb *dcb);
int SetCommState(Handle handle, const Dcb *dcb);
int SetCommTimeouts(Handle handle, const CommTimeouts *timeouts);
int SetupComm(Handle handle, std::uint32_t inQueue, std::uint32_t outQueue);
int PurgeComm(Handle handle, std::uint32_t flags);
int ClearCommError(Handle handle, std::uint32_t *errors, ComStat *stat);
// Synchronous transfers bounded by the handle's timeouts; a timeout is no
// failure, it ends the call with a short count.
int ReadFile(Handle handle, void *buffer, std::uint32_t size, std::uint32_t *read);
int WriteFile(Handle handle, const void *buffer, std::uint32_t size, std::uint32_t *written);
int EscapeCommFunction(Handle handle, std::uint32_t function);
int GetCommModemStatus(Handle handle, std::uint32_t *status);
int QueryPerformanceFrequency(std::int64_t *frequency);
int QueryPerformanceCounter(std::int64_t *counter);
// Sleeps through most of a wait of `ticks` performance-counter ticks counted
// from the counter reading `from`: until a fixed margin before their end, so
// that the caller's spin on the counter ends the wait exactly and never
// early. The margin is one constant of each layer, chosen from how late the
// system's timed sleep has been seen to wake. Returns at once when no more
// than the margin is left, and where the system has no timer fine enough
// (then the caller spins it all). No Win32 call of this name exists: on
// Windows it is a high-resolution waitable timer, on Linux clock_nanosleep.
void SleepMostOf(std::int64_t from, std::int64_t ticks);
// SetPriorityClass(GetCurrentProcess(), priorityClass).
int SetPriorityClassOfCurrentProcess(std::uint32_t priorityClass);

}  // namespace lineio::os

namespace lineio {
// Called by each layer's load and detach notification (DllMain on Windows,
// the shared object's constructor and destructor on Linux).
void OnProcessAttach();
void OnProcessDetach();
}  // namespace lineio

#endif  // LINEIO_OS_H
