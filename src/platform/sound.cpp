// Placeholder until sound lands.
#include "platform/sound.h"
#include "platform/subsystems.h"

#include <cmath>

int LoadSoundFile(const std::string&, int, int) { return -1; }
int SetSoundVolume(int, int) { return -1; }
int PlaySoundHandle(int, int, int) { return -1; }
int StopSoundHandle(int) { return -1; }
int DeleteSound(int) { return -1; }
// Zero or less is silence and 255 gives a gain of 1; the power makes lower volumes fall off
// faster, so 128 gives about 0.18.
double VolumeToGain(int volume) { return volume <= 0 ? 0.0 : std::pow(volume / 255.0, 2.5); }
bool StartAudio(bool) { return true; }
void StopAudio() {}
