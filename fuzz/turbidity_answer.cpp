// The turbidity protocol answer to "U.585" or "U.587" (ParseTurbidityAnswer, one parser for the
// plain and the extended form); byte 0 frames the answer (FuzzTarget.h).
#include "ProtocolAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kelvra::fuzz::CheckProtocolAnswer(kelvra::ParseTurbidityAnswer, data, size);
    return 0;
}
