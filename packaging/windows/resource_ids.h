// SPDX-License-Identifier: MIT
// Resource identifiers of opgrid.exe, for its .rc and for the window code:
// LoadIconW(instance, MAKEINTRESOURCEW(OPGRID_ICON)).
#pragma once

#define OPGRID_ICON 1
