#pragma once

// The stock windows (manual movements, stock realignment, ...) offered to the
// window registry; main() calls it at start-up, after registraFinestreProduzione().
void registraFinestreStock();
