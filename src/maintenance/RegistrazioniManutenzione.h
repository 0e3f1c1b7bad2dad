#pragma once

// The plant-maintenance windows, offered to the window registry.
void registraFinestreManutenzione();
