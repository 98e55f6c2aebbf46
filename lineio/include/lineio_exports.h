// SPDX-License-Identifier: MIT
/*
 * The 43 exports of lineio, one line each, in the order of their ordinals:
 *
 *   LINEIO_EXPORT(ordinal, name, slot, result, (parameters))
 *
 * slot is 1 or 2 for the port functions and 0 for the timing functions.
 * Every declaration, export table and test table of the library comes from
 * this list: lineio.h expands it into the declarations, the build turns it
 * into the Windows .def (ordinals, and argument bytes for the import library)
 * and the Linux version script, and the tests check the built libraries
 * against it. Keep one entry per line in exactly this form; the build reads
 * it as text too. Parameter types are int32_t, double or const char *;
 * results the same, or void.
 *
 * No include guard: the includer defines LINEIO_EXPORT, includes this file
 * and undefines it again.
 */
LINEIO_EXPORT( 1, OPENCOM,      1, int32_t,      (const char *mode))
LINEIO_EXPORT( 2, TIMEOUTS,     1, int32_t,      (int32_t t))
LINEIO_EXPORT( 3, BUFFERSIZE,   1, int32_t,      (int32_t size))
LINEIO_EXPORT( 4, CLOSECOM,     1, void,         (void))
LINEIO_EXPORT( 5, SENDBYTE,     1, int32_t,      (int32_t value))
LINEIO_EXPORT( 6, READBYTE,     1, int32_t,      (void))
LINEIO_EXPORT( 7, SENDSTRING,   1, void,         (const char *text))
LINEIO_EXPORT( 8, READSTRING,   1, const char *, (void))
LINEIO_EXPORT( 9, CLEARBUFFER,  1, int32_t,      (void))
LINEIO_EXPORT(10, INBUFFER,     1, int32_t,      (void))
LINEIO_EXPORT(11, OUTBUFFER,    1, int32_t,      (void))
LINEIO_EXPORT(12, DTR,          1, int32_t,      (int32_t state))
LINEIO_EXPORT(13, RTS,          1, int32_t,      (int32_t state))
LINEIO_EXPORT(14, TXD,          1, int32_t,      (int32_t state))
LINEIO_EXPORT(15, CTS,          1, int32_t,      (void))
LINEIO_EXPORT(16, DSR,          1, int32_t,      (void))
LINEIO_EXPORT(17, RI,           1, int32_t,      (void))
LINEIO_EXPORT(18, DCD,          1, int32_t,      (void))
LINEIO_EXPORT(19, INPUTS,       1, int32_t,      (void))
LINEIO_EXPORT(20, TIMEINIT,     0, int32_t,      (void))
LINEIO_EXPORT(21, TIMEREAD,     0, double,       (void))
LINEIO_EXPORT(22, DELAY,        0, void,         (double ms))
LINEIO_EXPORT(23, REALTIME,     0, int32_t,      (void))
LINEIO_EXPORT(24, NORMALTIME,   0, int32_t,      (void))
LINEIO_EXPORT(25, OPENCOM2,     2, int32_t,      (const char *mode))
LINEIO_EXPORT(26, TIMEOUTS2,    2, int32_t,      (int32_t t))
LINEIO_EXPORT(27, BUFFERSIZE2,  2, int32_t,      (int32_t size))
LINEIO_EXPORT(28, CLOSECOM2,    2, void,         (void))
LINEIO_EXPORT(29, SENDBYTE2,    2, int32_t,      (int32_t value))
LINEIO_EXPORT(30, READBYTE2,    2, int32_t,      (void))
LINEIO_EXPORT(31, SENDSTRING2,  2, void,         (const char *text))
LINEIO_EXPORT(32, READSTRING2,  2, const char *, (void))
LINEIO_EXPORT(33, CLEARBUFFER2, 2, int32_t,      (void))
LINEIO_EXPORT(34, INBUFFER2,    2, int32_t,      (void))
LINEIO_EXPORT(35, OUTBUFFER2,   2, int32_t,      (void))
LINEIO_EXPORT(36, DTR2,         2, int32_t,      (int32_t state))
LINEIO_EXPORT(37, RTS2,         2, int32_t,      (int32_t state))
LINEIO_EXPORT(38, TXD2,         2, int32_t,      (int32_t state))
LINEIO_EXPORT(39, CTS2,         2, int32_t,      (void))
LINEIO_EXPORT(40, DSR2,         2, int32_t,      (void))
LINEIO_EXPORT(41, RI2,          2, int32_t,      (void))
LINEIO_EXPORT(42, DCD2,         2, int32_t,      (void))
LINEIO_EXPORT(43, INPUTS2,      2, int32_t,      (void))
