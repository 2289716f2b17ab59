#pragma once

struct DockletInstance;

// Starts or stops the new-mail sound by the state the checks left behind (once a second).
void ApplySoundRule(DockletInstance* instance);
