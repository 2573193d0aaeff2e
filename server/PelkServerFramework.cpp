// The framework's standard version symbols.
#include "server/client/PelkServer.h"

const double PelkServerVersionNumber = 1.1;
const char PelkServerVersionString[] = "@(#)PROGRAM:PelkServer  PROJECT:Marlowen-1.1\n";
