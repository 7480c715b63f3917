#pragma once
// Text typed on the keyboard in the menus (a machine's name): the letters,
// digits and few signs a name is made of, by their keys.
#include <string>

class CInput;

// The characters whose keys went down this frame, in key order: a-z (A-Z
// with Shift), 0-9, '-' ('_' with Shift), '.', and space.
std::string TypedCharacters(const CInput& input);
// Takes the last whole UTF-8 character off the text.
void EraseLastCharacter(std::string& text);
