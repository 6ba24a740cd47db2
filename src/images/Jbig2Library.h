// libjbig2dec's header, made safe to include from C++: it uses size_t and uint32_t without
// their headers, and defines `inline` away when nothing has defined it, which would turn every
// inline function of the headers included after it into a strong definition (a link error as
// soon as two such files meet).
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
#include <jbig2.h>
}

#ifdef inline
#undef inline
#endif
