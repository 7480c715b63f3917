// Placeholder until text lands.
#include "platform/text.h"
#include "platform/subsystems.h"

int AddPrivateFontFile(const std::string&) { return -1; }
int RemovePrivateFontFile(const std::string&) { return -1; }
int CreateFontToHandle(const std::string&, int, int, int) { return -1; }
int DrawTextWithFont(int, int, const std::string&, int, int, int, int) { return -1; }
int MeasureTextWidthWithFont(const std::string&, int, int) { return 0; }
// Reports success with nothing set up, so a caller that checks the result carries on, while
// CreateFontToHandle above still answers -1.
bool StartText() { return true; }
void StopText() {}
