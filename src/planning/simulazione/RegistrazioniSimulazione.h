#pragma once

// The production planning window and its opening with the stock balance
// recalculated (the internal-order window's "Pianifica").
void registraFinestreSimulazione();
