#pragma once

// The BOM what-if window.
void registraFinestreSimulazioneProduzione();
