#pragma once

// The windows of the plant's resources (areas, activities, machine classes,
// cost centres, ...) offered to the window registry; main() calls it at
// start-up, after registraFinestreAnagrafiche().
void registraFinestreRisorse();
