#pragma once
// The home folder and its Documents folder. The home folder is $MARLOWEN_HOME when set, else
// the user's data folder plus "/Marlowen"; it is made on first use.

#include <string>

namespace ns {

std::string homeDirectory();
std::string documentsDirectory(); // homeDirectory() + "/Documents"

} // namespace ns
