#pragma once

// The open-order pivot and the weekly occupation chart, with the service that
// opens the chart on a week.
void registraFinestrePianificazioneOrdini();
