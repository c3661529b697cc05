#pragma once

// Factories of the simulated objects; each returns a new object whose first
// reference belongs to the caller.

#include "root/Session.h"

#include "ProductApi.h"

namespace sim {

IUnknown* newRoot(SessionPtr session);
// The operation count of the session behind a root object of this DLL; 0 for another object.
long operationCountOf(IUnknown* root);
// The session behind a root object; null for another object.
SessionPtr sessionOf(IUnknown* root);
IConnectionServices* newConnectionServices(SessionPtr session);
IUnknown* newDataServices(SessionPtr session);
IFlashServices* newFlashServices(SessionPtr session);
IControlServices* newControlServices(SessionPtr session);
IStateServices* newStateServices(SessionPtr session);
IUnknown* newSecurityServices(SessionPtr session);
IPowerServices* newPowerServices(SessionPtr session);
IUnknown* newVerificationServices(SessionPtr session);

} // namespace sim
