#pragma once
// The account screens' texts: the English text is the key into the strings table "PelkServer"
// of PelkServerBundle, and a missing bundle or entry shows the key itself. Main thread (the
// bundle is loaded by the first use of PelkServer, which this makes sure of).

#include <string>

std::string PelkLocalizedString(const std::string& key);
