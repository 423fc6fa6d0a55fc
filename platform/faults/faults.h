// Fault injection for the test build: a named platform call can be made to
// fail, so that the start-up failures a real machine cannot show on demand
// can be tested. In the shipped program every query answers "no". Both the
// X11 layer and the BMP loader ask it, and it depends on neither.
#ifndef TEXFILTER_PLATFORM_FAULTS_H
#define TEXFILTER_PLATFORM_FAULTS_H

#ifdef TEXFILTER_FAULTS

// 1 when the test asked the call of this name to fail (TEXFILTER_FAULT names
// it, alone or in a comma-separated list).
int FaultInjected(const char* call);
// 0: formats as they are; 1: the chosen format is described as generic;
// 2: generic and PFD_GENERIC_ACCELERATED.
int FaultGenericFormat();
// Writes a message box's caption and text to the file that
// TEXFILTER_BOX_RECORD names, so a test can read what the box said.
void FaultRecordMessageBox(const char* caption, const char* text);

#else

inline int FaultInjected(const char*)
{
    return 0;
}
inline int FaultGenericFormat()
{
    return 0;
}
inline void FaultRecordMessageBox(const char*, const char*)
{
}

#endif

#endif
