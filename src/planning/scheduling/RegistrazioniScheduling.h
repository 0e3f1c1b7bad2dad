#pragma once

// Registers the assisted scheduler "TFormSchedulatoreAssistito" and the
// availability calendar "TFormAllocazioneDisponibilitaRisorse" (which
// answers PosizionaSuRisorsa(QString) by name).
void registraFinestreScheduling();
