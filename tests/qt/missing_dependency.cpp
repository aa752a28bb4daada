// Two small libraries for program_test: a stand-in for the window library that needs a library
// which is then not there, as the real one needs Qt. Built twice, once as each.
#ifdef VELOMIRE_THE_NEEDED_LIBRARY
int VelomireNeededFunction() { return 0; }
#else
int VelomireNeededFunction();
extern "C" int VelomireCallsTheNeededLibrary() { return VelomireNeededFunction(); }
#endif
