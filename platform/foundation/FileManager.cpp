#include "platform/foundation/FileManager.h"

#include <glib.h>

#include <cstdlib>

namespace ns {

std::string homeDirectory()
{
    std::string home;
    if (const char* env = std::getenv("MARLOWEN_HOME"); env && *env)
        home = env;
    else
        home = std::string(g_get_user_data_dir()) + "/Marlowen";
    g_mkdir_with_parents(home.c_str(), 0700);
    return home;
}

std::string documentsDirectory()
{
    std::string documents = homeDirectory() + "/Documents";
    g_mkdir_with_parents(documents.c_str(), 0700);
    return documents;
}

} // namespace ns
