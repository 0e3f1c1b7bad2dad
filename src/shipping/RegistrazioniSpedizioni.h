#pragma once

// The shipping windows (delivery notes, packings, picking lists) offered to
// the window registry; main() calls it at start-up, after registraFinestreVendite().
void registraFinestreSpedizioni();
