#pragma once

// The planning windows and frames offered to the window registry; main()
// calls it at start-up, after the shop floor's.
void registraFinestrePianificazione();
