/* SPDX-License-Identifier: MIT */
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#define _GNU_SOURCE
#include <errno.h>
#include <time.h>
#endif

#include "delay_rows.h"

double lineio_bench_now_us(void) {
#ifdef _WIN32
  static double usPerTick = 0;
  LARGE_INTEGER counter;
  if (usPerTick == 0) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    usPerTick = 1e6 / (double)frequency.QuadPart;
  }
  QueryPerformanceCounter(&counter);
  return (double)counter.QuadPart * usPerTick;
#else
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
#endif
}

void LINEIO_CALL lineio_bench_spin(double ms) {
  const double start = TIMEREAD();
  double now;
  do {
    now = TIMEREAD();
  } while (start + ms > now);
}

#ifdef _WIN32
/* Created with the same flags as the library's timer; where the system has
 * none, the wait returns at once and its row shows it. */
void LINEIO_CALL lineio_bench_sleep(double ms) {
  typedef HANDLE(WINAPI * CreateTimer)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);
  const CreateTimer create =
      (CreateTimer)(void (*)(void))GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateWaitableTimerExW");
  const DWORD highResolution = 0x2; /* CREATE_WAITABLE_TIMER_HIGH_RESOLUTION */
  HANDLE timer = create == NULL ? NULL : create(NULL, NULL, highResolution, TIMER_MODIFY_STATE | SYNCHRONIZE);
  LARGE_INTEGER due;
  if (timer == NULL) return;
  due.QuadPart = -(LONGLONG)(ms * 1e4);
  if (SetWaitableTimer(timer, &due, 0, NULL, NULL, FALSE)) WaitForSingleObject(timer, INFINITE);
  CloseHandle(timer);
}
#else
void LINEIO_CALL lineio_bench_sleep(double ms) {
  struct timespec until;
  long long wake;
  clock_gettime(CLOCK_MONOTONIC, &until);
  wake = (long long)until.tv_sec * 1000000000LL + until.tv_nsec + (long long)(ms * 1e6);
  until.tv_sec = (time_t)(wake / 1000000000LL);
  until.tv_nsec = (long)(wake % 1000000000LL);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) {
  }
}
#endif

double lineio_bench_measure(lineio_bench_wait wait, double ms, int repetitions, double *overshootUs) {
  const double rowStart = lineio_bench_now_us();
  int i;
  for (i = 0; i < repetitions; ++i) {
    const double start = lineio_bench_now_us();
    wait(ms);
    overshootUs[i] = lineio_bench_now_us() - start - ms * 1000.0;
  }
  return lineio_bench_now_us() - rowStart;
}
