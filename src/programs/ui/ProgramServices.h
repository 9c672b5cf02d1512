#pragma once
// What the program windows work with: the program store in the meter and in files, the meter,
// the user and the messages. The composition root hands them over; the windows see nothing else.
#include "core/AuditTrail.h"

namespace kelvra {

class CDevice;
class CLogin;
class CMath;
class CSerialLink;
class CUsrDefProg;
class InstallationSettings;
class Reporter;

struct ProgramServices {
    Reporter& reporter;
    const InstallationSettings& settings;
    CLogin& login;
    CDevice& device;
    CSerialLink& link;
    CUsrDefProg& usrDefProg;
    CMath& math;
    // The audit trail's entry for a store the meter took although its answer never said so;
    // empty: nothing is recorded.
    AuditSink audit = {};
};

}  // namespace kelvra
