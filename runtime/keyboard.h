#pragma once
// Key-pressed test and key read through the BIOS. An extended key reads as 0 first and its scan
// code on the next call.
namespace rt {

bool KeyPressed();
char ReadKey();
// Forgets a half-read extended key; the session does this when it begins.
void ResetKeyboardState();

}  // namespace rt
