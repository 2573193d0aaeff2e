// The framework's standard version symbols.
#include "article/PelkArticleFramework.h"

const double PelkArticleVersionNumber = 1.1;
const char PelkArticleVersionString[] = "@(#)PROGRAM:PelkArticle  PROJECT:Marlowen-1.1\n";
