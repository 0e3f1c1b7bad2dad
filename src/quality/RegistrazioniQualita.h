#pragma once

// The quality windows offered to the window registry; main() calls it at
// start-up, after the other subsystems.
void registraFinestreQualita();
