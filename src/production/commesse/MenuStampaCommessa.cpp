/*
 * Builds the "Stampa" menu and runs its prints on the record, area, lot and planning id obtained
 * through the callbacks of Contesto. Choosing an entry leads from its QAction through voce to a
 * print method, wrapped in the window's error handler if there is one; the bill of materials entry
 * calls its callback directly. The print methods read the callbacks anew each time, so they follow
 * the record currently loaded. Some fill a KvaReport and pass it to the form, others hand over to
 * a registered label service or to the ticket printing class. The window must call AggiornaStato
 * after loading, since "Staccati" starts disabled.
 */
#include "production/commesse/MenuStampaCommessa.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/ChiusuraCommessa.h"
#include "production/commesse/StampaBolleIDPPP.h"
#include "production/commesse/StampeCommessa.h"
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

// The form is the Qt parent of this object and of the menu, so both are deleted with it. The menu
// must exist before the first call to voce, which adds its entries to it, and the order of those
// calls is the order shown to the user.
MenuStampaCommessa::MenuStampaCommessa(TFormKanvatra* form, QToolBar* barra, Contesto contesto)
    : QObject(form), form_(form), contesto_(std::move(contesto)) {
    menuStampa = new QMenu("Stampa", form);
    menuStampa->setObjectName("menuStampa");
    actDatiCommessa = voce("actDatiCommessa", "Dati Commessa", &MenuStampaCommessa::StampaDatiCommessa);
    actStaccati = voce("actStaccati", "Staccati", &MenuStampaCommessa::StampaStaccati);
    // A null handler makes voce create the entry without connecting it. The connection below calls
    // the window's own print and does nothing if that callback was not supplied.
    actDistintaBase = voce("actDistintaBase", "Distinta Base", nullptr);
    connect(actDistintaBase, &QAction::triggered, this, [this] {
        if (contesto_.stampaDistinta) contesto_.stampaDistinta();
    });
    actEtichettaLotto = voce("actEtichettaLotto", "Etichetta Lotto", &MenuStampaCommessa::StampaEtichettaLotto);
    actLegamiPianificazione =
        voce("actLegamiPianificazione", "Legami Pianificazione", &MenuStampaCommessa::StampaLegamiPianificazione);
    actEtichetteConfezione =
        voce("actEtichetteConfezione", "Etichette di Confezione", &MenuStampaCommessa::StampaEtichetteConfezione);
    actEtichetteProduzione =
        voce("actEtichetteProduzione", "Etichette di Produzione", &MenuStampaCommessa::StampaEtichetteProduzione);
    // Asked once, at construction: a service registered later does not bring these two entries
    // back. Both depend on the same service, hence the single test.
    const bool servizioLotto = registroFinestre().haServizio(stampeCommessa::ServizioEtichettaLottoProduzione);
    actEtichettaLotto->setVisible(servizioLotto);
    actEtichetteConfezione->setVisible(servizioLotto);
    actStaccati->setEnabled(false);
    auto* pulsante = new QToolButton(barra);
    pulsante->setObjectName("btnMenuStampa");
    pulsante->setText("Stampa");
    pulsante->setMenu(menuStampa);
    // Opens the menu on a plain click; the button has no action of its own.
    pulsante->setPopupMode(QToolButton::InstantPopup);
    barra->addWidget(pulsante);
}

// Creates an entry and, when a method is given, connects it. With this object as context, Qt drops
// the connection when the object is destroyed, so the captured pointer is not used afterwards.
QAction* MenuStampaCommessa::voce(const char* nome, const QString& testo, void (MenuStampaCommessa::*f)()) {
    QAction* a = menuStampa->addAction(testo);
    a->setObjectName(nome);
    if (f)
        connect(a, &QAction::triggered, this, [this, f] {
            // Captures by value, so the callable does not depend on the lambda around it when it
            // is handed to the window's handler. Without a handler the print is simply called.
            auto esegui = [this, f] { (this->*f)(); };
            if (contesto_.esegui) contesto_.esegui(esegui);
            else esegui();
        });
    return a;
}

// Affects just this one entry; the others stay enabled and check for themselves whether there is
// something to print.
void MenuStampaCommessa::AggiornaStato(bool haBolle) {
    actStaccati->setEnabled(haBolle);
}

// An empty result means that no job order is loaded, whether the record is null or has no rows.
// The commessa callback is the one member of Contesto called without a test, so the window must
// always supply it.
QString MenuStampaCommessa::codiceCommessa() const {
    const RowSet* c = contesto_.commessa();
    return c && !c->isEmpty() ? c->at(0, "codice_commessa").asString() : QString();
}

// The tickets of the planning of the focused order link.
void MenuStampaCommessa::StampaLegamiPianificazione() {
    const int idPpp = contesto_.idPpp ? contesto_.idPpp() : 0;
    if (idPpp > 0) TMDStampaBolleIDPPP(form_).StampaBolleIDPPP(idPpp);
}

// Collects the data once, then prints with a layout that depends on genera_sn. The row sets live
// until the method returns, so a second attempt can use them without querying again.
void MenuStampaCommessa::StampaStaccati() {
    const QString codice = codiceCommessa();
    // Also protects the later reads of row 0: a non-empty code proves that the record exists and
    // has a row.
    if (codice.isEmpty()) return;
    Connection& db = MDPrincipale->DB2;
    const RowSet staccati = stampeCommessa::staccati(db, codice, contesto_.area ? contesto_.area() : QString());
    const RowSet materiali = stampeCommessa::materialiStaccati(db, codice);
    // The equipment is looked up by the id_distinta of the first ticket; without tickets a NULL is
    // passed instead of reading a row that does not exist.
    const RowSet attrezzature =
        stampeCommessa::attrezzatureCommessa(db, staccati.isEmpty() ? QVariant() : staccati.value(0, "id_distinta"));
    const RowSet ordini = stampeCommessa::righeOrdineAssociate(db, codice);
    const RowSet* commessa = contesto_.commessa();
    // Each call builds a new KvaReport, so a retry carries nothing over from the failed attempt.
    auto stampa = [&](const QString& nome) {
        KvaReport report;
        report.ImpostaDataset("frxDBStaccati", &staccati);
        report.ImpostaDataset("frxDBMaterialiXStaccati", &materiali);
        report.ImpostaDataset("frxDBAttrezzatureCommessa", &attrezzature);
        report.ImpostaDataset("frxdbCommessa", commessa);
        report.ImpostaDataset("frxdbRigheOrdineAssociate", &ordini);
        for (const auto& [variabile, valore] : stampeCommessa::variabiliStaccati(ordini))
            report.ImpostaVariabile(variabile, valore);
        logoReport::ImpostaVariabileLogo(report);
        form_->StampaReport(&report, nome, true, false);
    };
    // A serialised job order goes straight to its layout, and an error there reaches the caller
    // with no second attempt.
    const bool serializzata = commessa->at(0, "genera_sn").asBoolean();
    if (serializzata) {
        stampa(stampeCommessa::reportStaccati(true));
        return;
    }
    // When the layout for non-serialised job orders raises an EKvaError, the serialised one is
    // tried once. An error from that second print is not caught here.
    try {
        stampa(stampeCommessa::reportStaccati(false));
    } catch (const EKvaError&) {
        stampa(stampeCommessa::reportStaccati(true));
    }
}

// Combines the record already held by the window with rows queried for this print. Maintenance
// resources are looked up by article, the other queried sets by job order. The report receives
// pointers, so the row sets are declared before it and outlive it.
void MenuStampaCommessa::StampaDatiCommessa() {
    const QString codice = codiceCommessa();
    if (codice.isEmpty()) return;
    Connection& db = MDPrincipale->DB2;
    const RowSet* commessa = contesto_.commessa();
    const RowSet staccati = stampeCommessa::staccati(db, codice, contesto_.area ? contesto_.area() : QString());
    const RowSet picking = stampeCommessa::pickingCard(db, codice);
    const RowSet risorse = stampeCommessa::risorseManutenzione(db, commessa->at(0, "codice_articolo").asString());
    const RowSet ore = chiusura::leggiOreCommessa(db, codice);
    KvaReport report;
    report.ImpostaDataset("frxdbCommessa", commessa);
    report.ImpostaDataset("frxdbOrexCommessa", &ore);
    report.ImpostaDataset("frxDBPickingCard", &picking);
    report.ImpostaDataset("frxdbRisorseManutenzione", &risorse);
    report.ImpostaDataset("frxDBStaccati", &staccati);
    logoReport::ImpostaVariabileLogo(report);
    form_->StampaReport(&report, "gestione_commessa_produzione.fr3", true, false);
}

// Prints a single label for the job lot, and nothing when the lot is 0 or its callback is missing.
// The service is looked up at the moment of printing and tested again, independently of the
// visibility set in the constructor.
void MenuStampaCommessa::StampaEtichettaLotto() {
    const int lotto = contesto_.idLotto ? contesto_.idLotto() : 0;
    if (lotto <= 0) return;
    auto servizio = registroFinestre().servizio<stampeCommessa::FirmaEtichettaLottoProduzione>(
        stampeCommessa::ServizioEtichettaLottoProduzione);
    if (servizio) servizio(lotto, true, 1);
}

// Goes through the lots found for the focused planning link and asks the service for a number of
// labels per lot. That number comes from the job order's total and the lot's own
// quantita_x_confezione, so it can differ from lot to lot while the total stays the same.
void MenuStampaCommessa::StampaEtichetteConfezione() {
    const RowSet* commessa = contesto_.commessa();
    if (codiceCommessa().isEmpty()) return;
    const int idPpp = contesto_.idPpp ? contesto_.idPpp() : 0;
    const RowSet lotti = stampeCommessa::lottiEtichetteConfezione(MDPrincipale->DB2, idPpp);
    // With no lots the user gets a message, because otherwise the command would seem to have done
    // nothing. A missing service, tested afterwards, ends the method silently.
    if (lotti.isEmpty()) {
        KvaMessageDialog::MostraMessaggio("Non ci sono articoli che richiedono stampa etichetta", QString(), -1,
                                          KvaMessageDialog::Ok, false, QString());
        return;
    }
    auto servizio = registroFinestre().servizio<stampeCommessa::FirmaEtichettaLottoProduzione>(
        stampeCommessa::ServizioEtichettaLottoProduzione);
    if (!servizio) return;
    const Decimal totale = commessa->at(0, "quantita_totale").asDecimal();
    for (int r = 0; r < lotti.rowCount(); ++r)
        servizio(lotti.at(r, "id_lotto_materiale").asInteger(), true,
                 stampeCommessa::numeroConfezioni(totale, lotti.value(r, "quantita_x_confezione")));
}

// The label rows are prepared by etichetteProduzione from the code and the total quantity; this
// method just passes them to the report. The early return keeps row 0 from being read when no job
// order is loaded.
void MenuStampaCommessa::StampaEtichetteProduzione() {
    const QString codice = codiceCommessa();
    if (codice.isEmpty()) return;
    const RowSet* commessa = contesto_.commessa();
    const RowSet etichette = stampeCommessa::etichetteProduzione(MDPrincipale->DB2, codice,
                                                                 commessa->at(0, "quantita_totale").asDecimal());
    KvaReport report;
    report.ImpostaDataset("frxDBEtichettaProduzione", &etichette);
    form_->StampaReport(&report, "etichetta_produzione.fr3", true, false);
}
