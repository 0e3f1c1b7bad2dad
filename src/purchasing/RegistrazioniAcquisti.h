#pragma once

// The purchasing windows offered to the window registry; main() calls it at
// start-up, after registraFinestreVendite() (it replaces windows sales
// registers as stand-ins under the same name).
void registraFinestreAcquisti();
