#pragma once

// The production and customer-order status windows.
void registraFinestreStato();
