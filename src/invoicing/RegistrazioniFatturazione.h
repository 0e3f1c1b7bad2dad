#pragma once

// The sales-invoicing windows offered to the window registry; main() calls it
// at start-up, after registraFinestreSpedizioni().
void registraFinestreFatturazione();
