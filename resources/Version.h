// The program's version: read by the version record and by the code.
#pragma once

#define TESSALINE_VERSION_NUMBERS 1, 0, 0, 1
#define TESSALINE_VERSION_TEXT "1.0.0.1"
// As the manual page's header and tessaline --version print it.
#define TESSALINE_NAME_AND_VERSION "Tessaline " TESSALINE_VERSION_TEXT
#define TESSALINE_ABOUT_TEXT "Tessaline Version 1.0"
