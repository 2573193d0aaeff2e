#include "server/client/PelkServerKeychain.h"

void PelkServerKeychain::setLastPassword(const std::string&) {}
std::string PelkServerKeychain::lastPassword() { return {}; }
void PelkServerKeychain::setHandOverPassword(const std::string&, const std::string&) {}
std::string PelkServerKeychain::handOverPassword(const std::string&) { return {}; }
