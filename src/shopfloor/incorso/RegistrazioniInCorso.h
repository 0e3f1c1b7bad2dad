#pragma once

// The work-in-progress monitor's entries in the window registry.
void registraFinestreInCorso();
