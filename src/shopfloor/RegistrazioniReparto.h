#pragma once

// The shop-floor windows offered to the window registry; main() calls it at
// start-up, after the lower subsystems.
void registraFinestreReparto();
