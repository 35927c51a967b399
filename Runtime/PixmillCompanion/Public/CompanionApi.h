// The export marker of libPixmillCompanion's declarations.
#pragma once

#if defined(PIXMILL_COMPANION_BUILDING)
#define PIXMILL_COMPANION_API __attribute__((visibility("default")))
#else
#define PIXMILL_COMPANION_API
#endif
