#pragma once

// The windows of the master data offered to the window registry; main()
// calls it at start-up, after registraFinestreCore().
void registraFinestreAnagrafiche();
