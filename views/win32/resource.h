/* The resource identifiers of velomire.exe, shared by velomire.rc and the code (plain macros,
   which the resource compiler reads as well as the C++ compiler). */
#pragma once

#define VELOMIRE_ICON 1
#define VELOMIRE_ABOUT_BOX 100
#define VELOMIRE_ABOUT_TITLE_LINE 101
#define VELOMIRE_ABOUT_THANKS_LINE 102
