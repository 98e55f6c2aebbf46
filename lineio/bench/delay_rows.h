/* SPDX-License-Identifier: MIT */
/* The measured part of bench_lineio's DELAY rows, written in C so that the
 * figures are those of a C program calling DELAY: the three waits compared,
 * the loop that times one of them, and the clock it times them on, which
 * the rest of the benchmark reads too. */
#ifndef LINEIO_BENCH_DELAY_ROWS_H
#define LINEIO_BENCH_DELAY_ROWS_H

#include "lineio.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void(LINEIO_CALL *lineio_bench_wait)(double ms);

/* The time in microseconds, read straight from the counter that DELAY itself
 * reads (CLOCK_MONOTONIC; the performance counter on Windows). */
double lineio_bench_now_us(void);

/* The wait as DELAY made it before it slept: reading the clock (TIMEREAD)
 * until the time has passed. */
void LINEIO_CALL lineio_bench_spin(double ms);
/* The system's own timed sleep alone, as DELAY's layer asks for it
 * (clock_nanosleep on the absolute CLOCK_MONOTONIC; a high-resolution
 * waitable timer on Windows, where it exists): how late it wakes is what
 * each layer's margin is chosen from. */
void LINEIO_CALL lineio_bench_sleep(double ms);

/* Calls `wait(ms)` `repetitions` times, each timed on the counter that DELAY
 * reads; `overshootUs[i]` gets call i's elapsed time minus `ms`, in
 * microseconds. Returns the wall time of the whole loop in microseconds. */
double lineio_bench_measure(lineio_bench_wait wait, double ms, int repetitions, double *overshootUs);

#ifdef __cplusplus
}
#endif

#endif /* LINEIO_BENCH_DELAY_ROWS_H */
