#pragma once
// The exchange with the operations only a conversation may use opened up, for the tests of the
// exchange itself and of what lies under a conversation.
#include "link/CSerialLink.h"

namespace kelvra::test {

struct OpenLink : CSerialLink {
    using CSerialLink::CSerialLink;
    using CSerialLink::COMChangeAnswerTime;
    using CSerialLink::COMContinue;
    using CSerialLink::COMDeinit;
    using CSerialLink::COMInit;
    using CSerialLink::COMSendAndReceive;
};

}  // namespace kelvra::test
