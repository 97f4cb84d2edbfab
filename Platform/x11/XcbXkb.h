#pragma once

// XCB's XKB protocol header, which names a structure member "explicit": the keyword is renamed
// while the header is read, so that it compiles as C++.

#define explicit xcb_xkb_explicit_member
#include <xcb/xkb.h>
#undef explicit
