/* The module's own translation unit: the public header compiles as C11, and the
 * entries themselves come from the engine library linked in whole. */
#include "vt_capture_engine.h"

int vt_capture_engine_header_is_c11(void);
int vt_capture_engine_header_is_c11(void) { return VT_STATUS_OK; }
