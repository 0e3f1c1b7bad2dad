#pragma once

// The customer-order windows offered to the window registry; main() calls it
// at start-up, after registraFinestreStock().
void registraFinestreVendite();
