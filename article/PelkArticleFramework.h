#pragma once
// The PelkArticle framework's exported version values; read only inside the framework.

extern const double PelkArticleVersionNumber;
extern const char PelkArticleVersionString[];
