#pragma once

// The windows of maintenance planning, calendar, extraordinary maintenance
// and summary in the window registry.
void registraFinestrePianificazioneManutenzioni();
