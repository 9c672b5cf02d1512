// The pH protocol answer to "U.586" (ParsePHAnswer); byte 0 frames the answer (FuzzTarget.h).
#include "ProtocolAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kelvra::fuzz::CheckProtocolAnswer(kelvra::ParsePHAnswer, data, size);
    return 0;
}
