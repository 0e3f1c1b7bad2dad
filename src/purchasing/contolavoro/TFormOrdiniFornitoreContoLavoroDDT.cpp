// The outgoing delivery note of TFormOrdiniFornitoreContoLavoro: "Crea DDT"
// pre-fills the note window with the materials to send, "DDT Associato" shows
// the saved note, "Modifica Ordine" removes it.
#include "core/DDTUscitaInterfacce.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "purchasing/contolavoro/DDTContoLavoro.h"
#include "purchasing/contolavoro/TFormOrdiniFornitoreContoLavoro.h"
#include <QAction>
#include <QPointer>
#include <QToolBar>

namespace Dlg = KvaMessageDialog;
namespace dcl = ddt_conto_lavoro;
namespace ocl = ordini_conto_lavoro;

// Both actions go in just before actEsci and start hidden; mostraPulsantiDDT later shows one of
// them. Clicks run through eseguiProtetto, so an exception thrown by a handler passes through that
// wrapper.
void TFormOrdiniFornitoreContoLavoro::creaDDT() {
    btnCreaDDT = new QAction("Crea DDT", this);
    btnCreaDDT->setObjectName("btnCreaDDT");
    actDDTAssociato = new QAction("DDT Associato", this);
    actDDTAssociato->setObjectName("actDDTAssociato");
    barraGestione->insertAction(actEsci, btnCreaDDT);
    barraGestione->insertAction(actEsci, actDDTAssociato);
    connect(btnCreaDDT, &QAction::triggered, this, [this] { eseguiProtetto([this] { btnCreaDDTClick(); }); });
    connect(actDDTAssociato, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { actDDTAssociatoExecute(); }); });
    btnCreaDDT->setVisible(false);
    actDDTAssociato->setVisible(false);
}

// The two actions exclude each other: an order with an associated note offers only the note, and
// an order without one offers only its creation. The choice is read from the database at each
// call.
void TFormOrdiniFornitoreContoLavoro::mostraPulsantiDDT() {
    const bool associato = ocl::haDdtAssociato(ConnessionePrincipale(), dati_.id());
    actDDTAssociato->setVisible(associato);
    btnCreaDDT->setVisible(!associato);
}

// Counts every open window of the note's class, whichever order it was opened for, so one open
// note is enough to stop both handlers below.
bool TFormOrdiniFornitoreContoLavoro::ddtAperto() const {
    return !registroFinestre().aperte(ClasseDDTUscita).isEmpty();
}

// True means that no note is left on the order, either because there was none or because it was
// removed and committed. False comes only from the user's refusal; a failure leaves as an
// exception.
bool TFormOrdiniFornitoreContoLavoro::rimuoviDDT() {
    Connection& db = ConnessionePrincipale();
    if (dcl::primoDDTOrdine(db, dati_.id()).isNull()) return true;
    if (Dlg::MessaggioDlg(dcl::DomandaEliminaDDT, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return false;
    const auto annulla = registroFinestre().servizio<void(Connection&, int)>(dcl::ServizioAnnullaEffetti);
    const auto blocca = registroFinestre().servizio<void(Connection&, int)>(dcl::ServizioBloccaDDT);
    UnitOfWork uow(db);
    dcl::eliminaDDTOrdine(db, dati_.id(), dati_.versione, blocca, annulla);
    uow.commit();
    return true;
}

void TFormOrdiniFornitoreContoLavoro::btnCreaDDTClick() {
    if (ddtAperto()) {
        Dlg::MessaggioDlg(dcl::MessaggioFormAperta, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    // An order with no header loaded, or whose id is still provisional, has nothing a note could
    // refer to.
    if (dati_.testata.isEmpty() || gestione::eProvvisoria(dati_.id())) return;
    if (!dcl::haMaterialiDaInviare(dati_.materiali)) {
        btnCreaDDT->setVisible(false);
        return;
    }
    Connection& db = ConnessionePrincipale();
    const auto annulla = registroFinestre().servizio<void(Connection&, int)>(dcl::ServizioAnnullaEffetti);
    const auto blocca = registroFinestre().servizio<void(Connection&, int)>(dcl::ServizioBloccaDDT);
    // The user is asked before the unit of work opens, so no database work is pending while the
    // dialog waits. A refusal leaves the existing note as it is.
    if (!dcl::primoDDTOrdine(db, dati_.id()).isNull() &&
        Dlg::MessaggioDlg(dcl::DomandaEliminaDDT, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Declared outside the try so that the catch can reach the window. If the window has already
    // been destroyed the QPointer is null, and deleting null does nothing.
    QPointer<QWidget> w;
    try {
        UnitOfWork uow(db);
        // Removing the old note and filling the new window share one unit of work: an exception
        // during the filling skips the commit that would make the removal final.
        dcl::eliminaDDTOrdine(db, dati_.id(), dati_.versione, blocca, annulla);
        w = registroFinestre().crea(ClasseDDTUscita, this);
        // The cast gives null both when no window was created and when the window lacks the
        // interface, so one check covers the two cases.
        auto* ddt = dynamic_cast<IPrecompilazioneDDT*>(w.data());
        if (!ddt) throw EKvaError("Errore: impossibile aprire la finestra DDT Uscita");
        ddt->NuovoDDT();
        const QVariantMap campi = dcl::campiTestata(db, dati_, db.oggi());
        for (auto c = campi.cbegin(); c != campi.cend(); ++c) ddt->ImpostaCampoTestata(c.key(), c.value());
        ddt->ImpostaDestinazioneDiversa(false);
        ddt->ApplicaCausale(dati_.causale);
        ddt->ImpostaIntestatario(dati_.codiceFornitore());
        for (const QVariantMap& riga : dcl::righeInCorso(db, dati_)) ddt->InserisciRigaInCorso(riga);
        ddt->CaricaRigheInCorso();
        uow.commit();
    } catch (...) {
        // A note window of a failed attempt is never shown.
        delete w.data();
        throw;
    }
    btnCreaDDT->setVisible(false);
    w->show();
}

void TFormOrdiniFornitoreContoLavoro::actDDTAssociatoExecute() {
    if (ddtAperto()) {
        Dlg::MessaggioDlg(dcl::MessaggioFormAperta, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    const QVariant id = dcl::primoDDTOrdine(ConnessionePrincipale(), dati_.id());
    if (id.isNull()) return;
    QWidget* w = registroFinestre().crea(ClasseDDTUscita, this);
    // A window that is not a TFormGestione skips the positioning but is still shown by the next
    // line, which also leaves alone a window that is already visible.
    if (auto* g = qobject_cast<TFormGestione*>(w)) g->PosizionaSuRecord("id_ddt_uscita", id, 2);
    if (w && !w->isVisible()) w->show();
}
