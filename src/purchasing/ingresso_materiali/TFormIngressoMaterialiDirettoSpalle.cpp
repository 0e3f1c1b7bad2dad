// TFormIngressoMaterialiDiretto: the side registries, the attachments, the
// attributes to insert, the lot search and the receipt terminals' server.
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/forms/TFormProgress.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "purchasing/cerca_lotto/TFormCercaLotto.h"
#include "purchasing/cerca_lotto/TFrameCercaLottoCliente.h"
#include "purchasing/cerca_lotto/TFrameCercaLottoFornitore.h"
#include "purchasing/ingresso_materiali/TFormIngressoMaterialiDiretto.h"
#include "purchasing/terminali/RichiesteIngresso.h"
#include "purchasing/terminali/ServerIngressi.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

namespace Dlg = KvaMessageDialog;
namespace im = ingresso_materiali;

namespace {

// Connects the receipt window to what surrounds it: the docked registries and attachments, the
// attributes waiting to be inserted, the lot search and the terminals' server. Registry rows
// dropped on the attribute table and lots chosen in the search only fill the entry panel. A
// terminal request goes the same way: it sets the supplier article in the panel, takes the step
// from PassoCorrente and ends by reloading the rows. creaRegistri has to run before creaAllegati,
// which looks up one of its docks by name.
QString imsCartellaProgramma() {
    if (MDPrincipale) return MDPrincipale->PercorsoEseguibile;
    return QCoreApplication::applicationDirPath() + '/';
}

QString imsDomandaEliminaAttributo(const QString& codice) {
    return "Sicuro di voler eliminare l'attributo " + codice + "?";
}

}  // namespace

// ---- registries and attachments -----------------------------------------------------------

void TFormIngressoMaterialiDiretto::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaDDT =
        aggiungiRegistro("Registro DDT", "dockRegistroDDT", "FrameRegistroSpallaDDT", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto, nome_soggetto");
    // The join is wrapped as a derived table so that fields, filters and ordering can use
    // nome_soggetto like a plain column. The LEFT JOIN keeps notes whose subject has no row in
    // clienti_fornitori.
    r->ImpostaTabella("(SELECT d.id_ddt_ingresso, d.codice_bolla, d.data_bolla, d.codice_soggetto, s.nome_soggetto"
                      "   FROM ddt_ingresso d LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto)"
                      " ddt");
    // Newest notes first; the id settles the order among notes of the same date.
    r->ImpostaOrdinamento("data_bolla DESC, id_ddt_ingresso DESC");
    r->AggiungiColonna("id_ddt_ingresso", "Id DDT Ingresso", true, false, 70);
    r->AggiungiColonna("codice_bolla", "N° DDT", true, true, 85);
    r->AggiungiColonna("data_bolla", "Data DDT", false, true, 80);
    r->AggiungiColonna("nome_soggetto", "Fornitore", false, true, 160);
    r->AggiungiFiltro("codice_bolla", "N° DDT Ingresso");
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Fornitore");
    r->AggiungiFiltro("codice_soggetto", "Codice Fornitore");
    r->AggiungiFiltro("nome_soggetto", "Nome Fornitore");
    AssociatedRegistroPrincipale = r;

    r = FrameRegistroSpallaAttributi = aggiungiRegistro("Registro Attributi", "dockRegistroAttributi",
                                                        "FrameRegistroSpallaAttributi", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("codice_attributo, descrizione_attributo, numerico, codice_unita_misura");
    r->ImpostaTabella("attributi_articoli");
    r->ImpostaOrdinamento("codice_attributo");
    r->AggiungiColonna("codice_attributo", "Attributo", true, true, 60);
    r->AggiungiColonna("descrizione_attributo", "Descrizione", false, true, 150);
    r->AggiungiColonna("numerico", "Numerico", false, true, 55);
    r->AggiungiColonna("codice_unita_misura", "UM", false, true, 35);
    r->AggiungiFiltro("codice_attributo,descrizione_attributo", "Codice o Descrizione Attributo");
    r->Apri();

    // Comes after the registry is created, since its object name is the source the drop is
    // accepted from. RilascioAttributiDaInserire compares the same name again.
    new RilascioRegistro(gridAttributi->viewport(),
                         [this](const PayloadRegistro& p) { return RilascioAttributiDaInserire(p); },
                         {FrameRegistroSpallaAttributi->objectName()});
}

// Ties the attachments to the receipt through id_ddt_ingresso and puts their dock in the same tab
// group as the attributes registry.
void TFormIngressoMaterialiDiretto::creaAllegati() {
    FrameAllegati1 = new TFrameAllegati(this);
    FrameAllegati1->setObjectName("FrameAllegati1");
    FrameAllegati1->Inizializza("allegati_x_ingresso_materiali", "id_ddt_ingresso");
    auto* dock = new QDockWidget("Allegati", this);
    dock->setObjectName("dockAllegati");
    dock->setWidget(FrameAllegati1);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    tabifyDockWidget(findChild<QDockWidget*>("dockRegistroAttributi"), dock);
    // Brings the attributes registry to the front of the tab group, as the dock just added would
    // otherwise cover it.
    findChild<QDockWidget*>("dockRegistroAttributi")->raise();
}

// ---- attributes to insert -----------------------------------------------------------------

bool TFormIngressoMaterialiDiretto::RilascioAttributiDaInserire(const PayloadRegistro& Payload) {
    if (Payload.registro != FrameRegistroSpallaAttributi->objectName() || Payload.isEmpty() || bloccata_)
        return false;
    for (int i = 0; i < Payload.righe.size(); ++i) {
        const QString codice = Payload.valore(i, "codice_attributo").toString();
        // Description and unit are read from the table by code rather than taken from the dropped
        // row. A code that is not found is skipped and the remaining ones still go in.
        const RowSet a = ConnessionePrincipale().query(
            "SELECT descrizione_attributo, codice_unita_misura FROM attributi_articoli WHERE codice_attributo = :c",
            {{"c", codice}});
        if (a.isEmpty()) continue;
        // The row being edited takes the attribute; otherwise a new row.
        int riga = gridAttributi->currentRow();
        // With no current row (-1) this is false and the attribute is appended. Example: two codes
        // dropped on a table whose only row, 0, is current and blank: the first fills row 0, which
        // then has a code, so the second goes into a new row 1.
        const bool vuota = riga >= 0 && (!gridAttributi->item(riga, 0) || gridAttributi->item(riga, 0)->text().isEmpty());
        if (!vuota) {
            riga = gridAttributi->rowCount();
            gridAttributi->insertRow(riga);
        }
        // Same order as the table's columns: code, description, value, unit. The value starts
        // empty.
        const QString testi[] = {codice, a.at(0, "descrizione_attributo").asString(), QString(),
                                 a.at(0, "codice_unita_misura").asString()};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(testi[c]);
            // Only column 2, the value, is left for the user to type; the others come from the
            // registry.
            if (c != 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            gridAttributi->setItem(riga, c, item);
        }
    }
    return true;
}

void TFormIngressoMaterialiDiretto::EliminaAttributoDaInserire() {
    const int riga = gridAttributi->currentRow();
    if (riga < 0 || riga >= gridAttributi->rowCount()) return;
    // A cell never filled has no item, so the pointer is tested and the question then shows an
    // empty code.
    const QString codice = gridAttributi->item(riga, 0) ? gridAttributi->item(riga, 0)->text() : QString();
    if (Dlg::MessaggioDlg(imsDomandaEliminaAttributo(codice), Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        gridAttributi->removeRow(riga);
}

void TFormIngressoMaterialiDiretto::EliminaTuttiAttributiDaInserire() {
    // With nothing to delete the question is not asked.
    if (gridAttributi->rowCount() == 0) return;
    if (Dlg::MessaggioDlg("Sicuro di voler eliminare tutti gli attributi?", Dlg::TipoConferma, Dlg::Si | Dlg::No) ==
        Dlg::EsitoSi)
        gridAttributi->setRowCount(0);
}

// ---- lot choice ---------------------------------------------------------------------------

// "Crea Nuovo Lotto" hides what only a chosen lot needs.
void TFormIngressoMaterialiDiretto::impostaSceltaLotto() {
    const bool sceltaCliente = rbSceltaLottoCliente->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{editLotto, editVariante, editVarianteExtra, btnCercaLottoCliente})
        w->setVisible(sceltaCliente);
    // The captions are found by an object name they share, so a new caption of the lot choice must
    // carry that name to appear and disappear with its field. The supplier side works the same
    // way.
    for (QWidget* w : panelCliente->findChildren<QWidget*>(QStringLiteral("etichettaSceltaCliente")))
        w->setVisible(sceltaCliente);
    const bool sceltaFornitore = rbSceltaLottoFornitore->isChecked();
    EditIdLottoDaFornitore->setVisible(sceltaFornitore);
    btnCercaLottoFornitore->setVisible(sceltaFornitore);
    for (QWidget* w : panelFornitore->findChildren<QWidget*>(QStringLiteral("etichettaSceltaFornitore")))
        w->setVisible(sceltaFornitore);
}

// Both ways of choosing a lot, a prepared answer or the search dialog, fill the same map, and only
// then is the panel written. Cancelling returns earlier and leaves the panel untouched.
void TFormIngressoMaterialiDiretto::CercaLotto() {
    const QString articolo = editCodiceArticolo->text().trimmed();
    const im::RigaDDT riga = RigaCorrente();
    // For a supplier the focused line's article wins over the typed one, which serves only when no
    // line is focused. For a customer the typed code is always used.
    const QString articoloFornitore = riga.presente ? riga.codiceArticolo : articolo;
    RichiestaDialogo richiesta;
    richiesta.genere = "cerca_lotto";
    richiesta.titolo = "Cerca Lotto";
    richiesta.valori = {{"cliente", ddt_.cliente},
                        {"codice_soggetto", ddt_.codiceSoggetto},
                        {"codice_articolo", ddt_.cliente ? articolo : articoloFornitore}};
    QVariantMap scelta;
    // Three outcomes: no answer object opens the dialog, an invalid value counts as a cancelled
    // dialog, and a valid one is read as the choice.
    if (auto risposta = risposte().rispondi(richiesta, QVariant())) {
        if (!risposta->isValid()) return;
        scelta = risposta->toMap();
    } else {
        TFormCercaLotto f(this);
        if (ddt_.cliente) {
            if (f.ApriperRicerca(articolo, QString()) != TFormCercaLotto::EsitoInserisci) return;
            scelta = {{"id_lotto_materiale", f.FrameCliente()->IdLottoSelezionato()},
                      {"codice_variante", f.FrameCliente()->CodiceVarianteSelezionata()},
                      {"codice_variante_extra", f.FrameCliente()->CodiceVarianteExtraSelezionata()}};
        } else {
            if (f.ApriperRicercaFornitore(ddt_.codiceSoggetto, articoloFornitore, editDescrizioneArt->text()) !=
                TFormCercaLotto::EsitoInserisci)
                return;
            scelta = {{"id_lotto_materiale", f.FrameFornitore()->IdLottoSelezionato()},
                      {"codice_lotto_fornitore", f.FrameFornitore()->CodiceLottoFornitoreSelezionato()}};
        }
    }
    const QString lotto = scelta.value("id_lotto_materiale").toString();
    // A customer lot brings its variants along; a supplier lot brings the supplier's own lot code
    // next to the id.
    if (ddt_.cliente) {
        editLotto->setText(lotto);
        editVariante->setText(scelta.value("codice_variante").toString());
        editVarianteExtra->setText(scelta.value("codice_variante_extra").toString());
    } else {
        editLottoFornitore->setText(scelta.value("codice_lotto_fornitore").toString());
        EditIdLottoDaFornitore->setText(lotto);
    }
}

// ---- progress -----------------------------------------------------------------------------

// The progress window of a receipt step; "COMPLETO" stays a second, without
// holding the step (or a terminal's reply) back.
void TFormIngressoMaterialiDiretto::mostraAvanzamento(const QString& testo, int posizione) {
    if (!FormProgress) return;
    // The timer is created at the first use and then reused, so there is at most one pending
    // close.
    if (!chiusuraAvanzamento_) {
        chiusuraAvanzamento_ = new QTimer(this);
        chiusuraAvanzamento_->setSingleShot(true);
        chiusuraAvanzamento_->setInterval(1000);
        connect(chiusuraAvanzamento_, &QTimer::timeout, this, [] {
            // Tested again because the window may have gone in the second since the timer started.
            if (FormProgress) FormProgress->Nascondi();
        });
    }
    // Cancels a close still pending from the previous step. If "COMPLETO" was shown and a new step
    // begins 0.4 seconds later, the old timer would otherwise hide the window at 1 second, in the
    // middle of that step.
    chiusuraAvanzamento_->stop();
    FormProgress->Avanza(testo, posizione);
    if (posizione >= 100) chiusuraAvanzamento_->start();
}

// ---- receipt terminals --------------------------------------------------------------------

void TFormIngressoMaterialiDiretto::LetturaAutomatica() {
    if (!actLetturaAutomatica->isChecked()) {
        server_->ferma();
        return;
    }
    // Read at each start, so a changed configuration takes effect by switching the action off and
    // on.
    server_->impostaConfigurazione(ServerIngressi::LeggiConfigurazione(imsCartellaProgramma()));
    if (server_->avvia()) return;
    // Up again, so that the next press tries once more.
    actLetturaAutomatica->setChecked(false);
    Dlg::MessaggioDlg(server_->errore(), Dlg::TipoErrore, Dlg::Ok);
}

QByteArray TFormIngressoMaterialiDiretto::RichiestaTerminale(const QByteArray& Richiesta) {
    // The supplier article becomes the panel's, as choosing its code does;
    // what the request does not carry comes from the panel as it stands.
    auto pannello = [this](const im::ArticoloFornitore& articolo) {
        mostraAvanzamento("INSERIMENTO LOTTO", 0);
        // findText gives -1 for a code not in the list, which clears the selection instead of
        // leaving the previous article chosen.
        editArticoliFornitore->setCurrentIndex(editArticoliFornitore->findText(articolo.codiceArticoloFornitore));
        ImpostaArticoloFornitore();
        // Must follow ImpostaArticoloFornitore, since PassoCorrente reads the panel. Quantity and
        // supplier lot are left empty in this step.
        return PassoCorrente(articolo.codiceArticolo, articolo.magazzinoDestinazione, -1, articolo.caratteristica,
                             Decimal(), QString());
    };
    const QByteArray risposta =
        terminali_ingresso::RispostaTerminale(ConnessionePrincipale(), ddt_.idDDT, Richiesta, pannello);
    // The reply is already complete here; the reload only brings the window up to date with what
    // the terminal has put in.
    CaricaRighe();
    // Only a progress window already on screen is completed, so a request that showed none does
    // not make one flash up.
    if (FormProgress && FormProgress->isVisible()) mostraAvanzamento("COMPLETO", 100);
    return risposta;
}
