#include "productapi/Timing.h"

namespace quarn::timing {

Recorder* recorder = nullptr;

} // namespace quarn::timing
