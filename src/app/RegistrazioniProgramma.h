#pragma once
// The windows of every subsystem, registered as the program starts (main())
// and as the tests that open every window do.
#include "core/RegistroFinestre.h"
#include "invoicing/RegistrazioniFatturazione.h"
#include "maintenance/RegistrazioniManutenzione.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "planning/RegistrazioniPianificazione.h"
#include "production/RegistrazioniProduzione.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "quality/RegistrazioniQualita.h"
#include "risorse/RegistrazioniRisorse.h"
#include "sales/RegistrazioniVendite.h"
#include "shopfloor/RegistrazioniReparto.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "stock/RegistrazioniStock.h"

// Every subsystem offers its windows here; the menu shows an entry once its
// window is registered.
inline void registraFinestreProgramma() {
    registraFinestreCore();
    registraFinestreAnagrafiche();
    registraFinestreRisorse();
    registraFinestreProduzione();
    registraFinestreStock();
    registraFinestreReparto();
    registraFinestreVendite();
    registraFinestreAcquisti();
    registraFinestreSpedizioni();
    registraFinestreFatturazione();
    registraFinestreQualita();
    registraFinestrePianificazione();
    registraFinestreManutenzione();
}
