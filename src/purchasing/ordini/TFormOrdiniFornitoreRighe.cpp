// The lines panel of the purchase-order window: new lines, articles dropped
// or typed with their brand and price, the edit lock of the cells and the
// side panels of the focused line.
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/grid/EditorLookup.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace of = ordini_fornitore;
namespace rof = righe_ordine_fornitore;

namespace {

// Builds the grid of order lines and keeps it in step with dati_.righe. A typed cell comes in
// through cellaModificata, which hands quantity, article and brand to their own methods and then
// posts the line with rof::postaRiga; dropped articles and prefilled orders call the same methods
// themselves. ImpostaArticoloRiga and ImpostaMarcaRiga work on the focused line, so the line must
// be focused before they are called. A change of focus also starts a short timer that fills the
// delivery and cost panels.
constexpr int VoceMostraTutte = 3;   // the lines bar's entry after the three line-state items

QString stileRigaFornitore(const RowSet& righe, int riga, const QDate& oggi) {
    // A line with no state gets no style, rather than being read as some state's number.
    if (righe.value(riga, "stato_riga").isNull()) return {};
    QString stile;
    switch (righe.at(riga, "stato_riga").asInteger()) {
    case of::DaEvadere:
        // The comparison is strict: a line due yesterday is overdue, one due today is not. The
        // null test keeps a line without a date out of the overdue style.
        stile = righe.at(riga, "data_consegna_prevista").asDate() < oggi &&
                        !righe.value(riga, "data_consegna_prevista").isNull()
                    ? "cxStyleRigaDataScaduta"
                    : "cxStyleRigaDaEvadere";
        break;
    case of::Evasa: stile = "cxStyleRigaEvasa"; break;
    case of::Annullata: stile = "cxStyleRigaAnnullata"; break;
    case of::DaStampare: stile = "cxStyleRigaDaStampare"; break;
    default: break;
    }
    // A state outside the switch leaves the name empty, and a name Stili doesn't know is dropped
    // too, so the grid is handed only styles that exist.
    return Stili::esisteCella(stile) ? stile : QString();
}

}  // namespace

void TFormOrdiniFornitore::creaRighe() {
    dpRigheOrdine = new QGroupBox("Righe di Ordine", AreaGestione());
    dpRigheOrdine->setObjectName("dpRigheOrdine");
    auto* riga = new QHBoxLayout(dpRigheOrdine);
    creaGrigliaRighe(dpRigheOrdine, riga, gridRighe, FrameNavBarGrigliaRighe);

    collegaGriglia(gridRighe, &dati_.righe);
    // The brand list is read again each time it drops down (AggiornaListaMarche).
    const auto [marca, nomeMarca] = testata_fornitore::colonneMarca(GestioneMarche, [this](int r) {
        // Refreshes marche_ for the row being edited, which may differ from the focused one,
        // before the list is handed to the editor.
        aggiornaListaMarche(r);
        return marche_;
    });
    std::vector<ColonnaGriglia> c = {
        {.campo = "numero_riga", .didascalia = "Riga", .modificabile = false, .larghezza = 40},
        testata_fornitore::colonnaArticolo(articoli_, "Descrizione Articolo"),
        {.campo = "revisione_articolo", .didascalia = "Rev", .modificabile = false, .larghezza = 35},
        {.campo = "link", .didascalia = "", .modificabile = false, .larghezza = 24},
        marca,
        nomeMarca,
        {.campo = "codice_costruttore", .didascalia = "Part Number", .visibile = GestioneMarche, .larghezza = 90},
        {.campo = "codice_articolo_fornitore", .didascalia = "Codice Articolo Fornitore", .modificabile = false,
         .larghezza = 100},
        {.campo = "descrizione_aggiuntiva", .didascalia = "Descrizione", .larghezza = 220},
        {.campo = "codice_unita_misura", .didascalia = "UM", .modificabile = false, .larghezza = 35},
        {.campo = "quantita", .didascalia = "Quantità", .larghezza = 60,
         .formato = {.maschera = " ,0.####;- ,0.####"}},
        {.campo = "prezzo_unitario", .didascalia = "Prezzo Unitario", .larghezza = 80, .formato = {.valuta = true}},
        {.campo = "sconto1", .didascalia = "Sconto [%]", .larghezza = 50, .formato = {.decimali = 1}},
        {.campo = "sub_totale", .didascalia = "Totale", .modificabile = false, .larghezza = 80},
        {.campo = "data_consegna_prevista", .didascalia = "Consegna Prevista", .larghezza = 90},
        {.campo = "stato", .didascalia = "Stato", .modificabile = false, .larghezza = 70},
    };
    KvaRowSetModel* m = gridRighe->modello();
    m->impostaColonne(c);
    m->impostaModificabilita([this](int r, int colonna) {
        const QString campo = gridRighe->modello()->colonna(colonna).campo;
        // Two locks must both be open: the window's edit lock and the rule for this column in the
        // line's state. sbloccata_ is read at call time, so unlocking needs no rebuild of the
        // columns.
        return sbloccata_ && rof::colonnaModificabile(campo, dati_.righe.value(r, "stato_riga"));
    });
    // Uses the day kept by mostraRighe, so painting a row does not ask the database for the date.
    m->impostaStileRiga([this](int r) { return stileRigaFornitore(dati_.righe, r, oggiRighe_); });
    // The total is worked out from quantity, price and discount when shown, so it follows an edit
    // of those three.
    testata_fornitore::mostraTotaleRiga(gridRighe, "sub_totale", [this](int r) {
        return of::subTotale(dati_.righe.value(r, "quantita"), dati_.righe.value(r, "prezzo_unitario"),
                             dati_.righe.value(r, "sconto1"));
    });
    auto* vista = gridRighe->vista();
    // The text is derived from stato_riga; the column's own field, stato, is not read here.
    vista->setItemDelegateForColumn(m->colonnaDi("stato"), new DelegatoCalcolato([this](int r) {
        return of::nomeStato(dati_.righe.value(r, "stato_riga"));
    }, vista));
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int r, const QString& campo) {
        // The signal may carry a row that is not in the row set, and the calls below index it
        // directly.
        if (r < 0 || r >= dati_.righe.rowCount()) return;
        eseguiProtetto([&] {
            if (campo == "quantita") quantitaDigitata(r, dati_.righe.value(r, "quantita"));
            if (campo == "codice_articolo") {
                // ImpostaArticoloRiga takes no row and fills the focused line, so the edited row
                // is focused first; otherwise another line could receive the article.
                gridRighe->impostaRigaCorrente(r);
                ImpostaArticoloRiga(dati_.righe.value(r, "codice_articolo"));
            }
            if (campo == "codice_marca") {
                // Focused for the same reason: ImpostaMarcaRiga also works on the current line.
                gridRighe->impostaRigaCorrente(r);
                ImpostaMarcaRiga(dati_.righe.at(r, "codice_articolo").asString(),
                                 dati_.righe.at(r, "codice_marca").asString());
            }
            // Runs for every field that gets here, not just the three handled above, and after
            // them, so the line is posted with the values they derived.
            rof::postaRiga(dati_, r);
            sbloccaCelle();
        });
    });
    // The target row is ignored: a drop adds a new line and doesn't overwrite the one under the
    // pointer.
    gridRighe->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioArticoli(p); });
    FrameNavBarGrigliaRighe->ImpostaGriglia(gridRighe);
    pulsanteCella::ImpostaColonna(gridRighe, "link", [this](int r) { eseguiProtetto([this, r] { ApriArticolo(r); }); });
    // The link column is shown only when the article window is registered, since its button would
    // have nothing to open.
    m->modificaColonna(m->colonnaDi("link"),
                       [](ColonnaGriglia& col) { col.visibile = registroFinestre().haFinestra("TFormArticoli"); });

    auto* bar = FrameNavBarGrigliaRighe;
    comandiBarraRighe(
        bar,
        [this] {
            // Unlocked before the line is added, so that its cells can be typed in at once.
            SbloccaModifica(true);
            aggiungiRiga();
        },
        [this] { eliminaRiga(); });
    actMostraTutte = bar->nbiAusiliario[VoceMostraTutte];
    actMostraTutte->setText("Mostra Tutte");
    actMostraTutte->setVisible(true);
    connect(actMostraTutte, &QAction::triggered, this, [this] { eseguiProtetto([this] { mostraValide(); }); });
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this, [this] {
        impostaColonneRiga();
        if (!dati_.testata.isEmpty()) {
            datiRigaDaCaricare_ = true;
            // Starting a running timer restarts its wait, so moving quickly over ten lines loads
            // the panels once, for the last one.
            timerDatiRiga->start();
        }
    });
}

void TFormOrdiniFornitore::creaPannelliRiga() {
    timerDatiRiga = new QTimer(this);
    timerDatiRiga->setObjectName("timerDatiRiga");
    // Single shot: it fires once per start, and the next change of focus starts it again.
    timerDatiRiga->setSingleShot(true);
    timerDatiRiga->setInterval(500);
    connect(timerDatiRiga, &QTimer::timeout, this, [this] { eseguiProtetto([this] { timerDatiRigaTimer(); }); });

    auto pannello = [this](const QString& titolo, const char* nomeDock, const char* nomeGriglia) {
        auto* dock = new QDockWidget(titolo, this);
        dock->setObjectName(nomeDock);
        auto* griglia = new KvaGriglia(dock, nomeGriglia);
        dock->setWidget(griglia);
        addDockWidget(Qt::RightDockWidgetArea, dock);
        return griglia;
    };
    gridDatiEvasione = pannello("Dati Evasione", "dpDatiEvasione", "gridDatiEvasione");
    // Must be read before the grid enters the group box, which becomes its parent; afterwards
    // parentWidget() would no longer be the dock and the cast would be wrong.
    auto* dockEvasione = static_cast<QDockWidget*>(gridDatiEvasione->parentWidget());
    auto* livelloEvasione = new QGroupBox("Documenti di Evadione", dockEvasione);
    livelloEvasione->setObjectName("gbDocumentiEvasione");
    (new QVBoxLayout(livelloEvasione))->addWidget(gridDatiEvasione);
    // The group box, which now holds the grid, takes the grid's place as the dock's content.
    dockEvasione->setWidget(livelloEvasione);
    collegaGriglia(gridDatiEvasione, &datiEvasione_);
    gridDatiEvasione->modello()->impostaColonne({
        colonnaGriglia("codice_bolla", "Codice Bolla", 90),
        colonnaGriglia("data_bolla", "Data Bolla", 80),
        colonnaGriglia("quantita", "Quantità", 60, {.formato = {.maschera = "0.00#"}}),
        colonnaGriglia("codice_unita_misura", "UM", 35),
        colonnaGriglia("id_lotto_materiale", "ID Lotto", 60),
        colonnaGriglia("codice_lotto_fornitore", "Lotto Fornitore", 90),
    });
    // The note code becomes a link only when the window that opens it is registered.
    if (registroFinestre().haFinestra("TFormIngressoDDT"))
        pulsanteCella::ImpostaColonna(gridDatiEvasione, "codice_bolla",
                                      [this](int r) { eseguiProtetto([this, r] { apriDdtIngresso(r); }); }, true);
    gridCostiArticolo = pannello("Costi Articolo", "dpCostiArticolo", "gridCostiArticolo");
    collegaGriglia(gridCostiArticolo, &costiArticolo_);
    gridCostiArticolo->modello()->impostaColonne({
        colonnaGriglia("codice_soggetto", "Soggetto", 70),
        colonnaGriglia("nome_soggetto", "Nome", 150),
        colonnaGriglia("quantita_da", "Qta", 50),
        colonnaGriglia("prezzo_fornitore", "Prezzo", 70),
        colonnaGriglia("sconto_fornitore", "Sc.", 40),
    });
}

int TFormOrdiniFornitore::rigaCorrente() const {
    const int r = gridRighe->rigaCorrente();
    // The grid's position is checked against the row set, so callers get either an index they can
    // use on dati_.righe or -1. With 3 lines, a grid position of 3 gives -1.
    return r >= 0 && r < dati_.righe.rowCount() ? r : -1;
}

void TFormOrdiniFornitore::mostraRighe() {
    // Read once per display, from the database's clock rather than the workstation's; the row
    // styles compare against it.
    oggiRighe_ = ConnessionePrincipale().oggi();
    gridRighe->modello()->aggiorna();
    impostaColonneRiga();
}

void TFormOrdiniFornitore::impostaColonneRiga() {
    // The cells ask colonnaModificabile with the line's state; only the view needs a refresh.
    gridRighe->vista()->viewport()->update();
}

// ---- lines ------------------------------------------------------------------------------

int TFormOrdiniFornitore::aggiungiRiga() {
    // Returns the new line's index, or -1 when no order is open or no line could be made; callers
    // must stop on -1.
    if (dati_.testata.isEmpty()) return -1;
    const int r = testata_fornitore::nuovaRigaOrdine(dati_, ConnessionePrincipale().adesso());
    if (r < 0) return -1;
    // The model is refreshed before the focus moves, because the line was added to dati_ behind
    // its back.
    gridRighe->modello()->aggiorna();
    // Callers rely on the new line being focused: the drop and PrecompilaRighe call
    // ImpostaArticoloRiga straight afterwards.
    gridRighe->impostaRigaCorrente(r);
    ImpostaDatiModificati();
    return r;
}

void TFormOrdiniFornitore::eliminaRiga() {
    const int r = rigaCorrente();
    if (r < 0) return;
    // The reason for refusing, if there is one, is worked out here and passed along;
    // eliminaRigaChiesta takes it from there.
    eliminaRigaChiesta(gridRighe, dati_.righe, r, testata_fornitore::rifiutoEliminaRiga(dati_.righe, r));
}

bool TFormOrdiniFornitore::rilascioArticoli(const PayloadRegistro& payload) {
    // The first callback adds and focuses the line, the second fills that same line and posts it.
    // Posting is explicit because the drop doesn't go through the cell handler.
    return rilascioArticolo(payload, {FrameRegistroSpallaArticoli, FrameRegistroSpallaArticoliFornitore},
                            [this] { return aggiungiRiga(); }, [this](const QVariant& codice) {
                                ImpostaArticoloRiga(codice);
                                rof::postaRiga(dati_, rigaCorrente());
                            });
}

void TFormOrdiniFornitore::ImpostaArticoloRiga(const QVariant& CodiceArticolo) {
    const int r = rigaCorrente();
    if (r < 0) return;
    aggiornaListaMarche();
    rof::ImpostaArticoloRiga(ConnessionePrincipale(), dati_, r, Campo(CodiceArticolo).asString(), regola_);
    // The rof call changes dati_ directly, so the model has to be told to show the row again.
    gridRighe->modello()->rigaCambiata(r);
    sbloccaCelle();
}

void TFormOrdiniFornitore::PrecompilaRighe(const QVariantMap& dati) {
    // Opens a new order under the provisional key; header and supplier come first, the lines
    // after.
    ApriPerInserimento({ChiaveProvvisoria});
    const QString fornitore = dati.value("fornitore").toString();
    ImpostaFornitore(fornitore);
    const QVariantList righe = dati.value("righe").toList();
    QDate consegna;
    for (const QVariant& v : righe) {
        const QDate d = Campo(v.toMap().value("data_consegna_prevista")).asDate();
        // Keeps the earliest valid date: from the 20th, the 12th and an empty one, the 12th
        // remains. Invalid dates never take part.
        if (d.isValid() && (!consegna.isValid() || d < consegna)) consegna = d;
    }
    // When no line carries a valid date, the header takes the database's current day.
    dati_.testata.setValue(0, "data_consegna_prevista", consegna.isValid() ? consegna : ConnessionePrincipale().oggi());
    mostraTestata();
    for (const QVariant& v : righe) {
        const QVariantMap riga = v.toMap();
        const int r = aggiungiRiga();
        // A line that can't be added ends the filling; the lines already made stay.
        if (r < 0) break;
        // Set before ImpostaArticoloRiga, whose refresh of the brand list reads the article from
        // the line.
        dati_.righe.setValue(r, "codice_articolo", riga.value("codice_articolo"));
        if (riga.value("data_consegna_prevista").isValid())
            dati_.righe.setValue(r, "data_consegna_prevista", riga.value("data_consegna_prevista"));
        ImpostaArticoloRiga(riga.value("codice_articolo"));
        // The quantity follows the article, and both it and the posting are called by hand: these
        // values are set in dati_ and not typed in a cell.
        quantitaDigitata(r, riga.value("quantita"));
        rof::postaRiga(dati_, r);
    }
    mostraRighe();
    ImpostaDatiModificati();
}

void TFormOrdiniFornitore::ImpostaMarcaRiga(const QString& CodiceArticolo, const QString& CodiceMarca) {
    const int r = rigaCorrente();
    if (r < 0) return;
    rof::ImpostaMarcaRiga(ConnessionePrincipale(), dati_, r, CodiceArticolo, CodiceMarca, regola_);
    gridRighe->modello()->rigaCambiata(r);
    sbloccaCelle();
}

void TFormOrdiniFornitore::aggiornaListaMarche(int riga) {
    // A row outside the set, such as the default, means the focused line.
    const int r = riga >= 0 && riga < dati_.righe.rowCount() ? riga : rigaCorrente();
    const QString fornitore = editCodiceFornitore->text().trimmed();
    // With no line at all the article is passed empty. The supplier comes from the edit box, so a
    // code typed there counts before it reaches dati_.
    marche_ = rof::listaMarche(ConnessionePrincipale(), fornitore,
                               r < 0 ? QString() : dati_.righe.at(r, "codice_articolo").asString(),
                               ckMostraTutteMarche->isChecked());
}

void TFormOrdiniFornitore::quantitaDigitata(int riga, const QVariant& quantita) {
    // Takes the row explicitly, so unlike the article and brand methods it needs no focus.
    rof::impostaQuantita(ConnessionePrincipale(), dati_, riga, quantita);
    gridRighe->modello()->rigaCambiata(riga);
}

void TFormOrdiniFornitore::mostraValide() {
    // A provisional order is not stored yet, so there are no lines to read back under another
    // filter.
    if (dati_.testata.isEmpty() || gestione::eProvvisoria(dati_.id())) return;
    // Saved first because caricaRighe below reads the lines again from the database, and pending
    // edits would be lost.
    if (DatiModificati()) actSalvaExecute();
    mostraTutte_ = !mostraTutte_;
    // From the valid lines, the first click turns mostraTutte_ true, the filter becomes (0=0),
    // which lets every line through, and the caption "Mostra Valide" names what the next click
    // does.
    filtroRighe_ = mostraTutte_ ? FrammentoSql("(0=0)") : of::righeValide(dati_.tipologia);
    of::caricaRighe(ConnessionePrincipale(), dati_, dati_.id(), filtroRighe_);
    actMostraTutte->setText(mostraTutte_ ? "Mostra Valide" : "Mostra Tutte");
    mostraRighe();
}

// ---- links and side panels --------------------------------------------------------------

void TFormOrdiniFornitore::ApriArticolo(int riga) {
    if (riga < 0 || riga >= dati_.righe.rowCount()) return;
    auto* w = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", this, Apertura::S));
    // The cast gives null when no window came back or it is of another type; then nothing is
    // positioned.
    if (w) w->ApriSuFornitore("codice_articolo", dati_.righe.at(riga, "codice_articolo").asString(),
                              dati_.codiceFornitore(), 1);
}

void TFormOrdiniFornitore::timerDatiRigaTimer() {
    // The order may have been closed during the wait, so header and id are checked again when the
    // timer fires.
    if (!datiRigaDaCaricare_ || dati_.testata.isEmpty() || dati_.id().isNull()) return;
    // Cleared before the queries, so one focus change leads to one load even if a query throws.
    datiRigaDaCaricare_ = false;
    const int r = rigaCorrente();
    Connection& db = ConnessionePrincipale();
    // Without a focused line both panels are emptied rather than left showing the previous line's
    // data.
    gridDatiEvasione->modello()->sostituisci(
        r < 0 ? RowSet() : rof::datiEvasione(db, dati_.id(), dati_.righe.value(r, "rif_riga")));
    gridCostiArticolo->modello()->sostituisci(
        r < 0 ? RowSet() : rof::costiArticolo(db, dati_.righe.at(r, "codice_articolo").asString()));
}

void TFormOrdiniFornitore::apriDdtIngresso(int riga) {
    // Needs a focused order line with a number; riga is a different index, that of the delivery
    // row clicked in the side panel.
    if (rigaCorrente() < 0 || dati_.righe.value(rigaCorrente(), "numero_riga").isNull()) return;
    if (riga < 0 || riga >= datiEvasione_.rowCount()) return;
    auto* w = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormIngressoDDT", this, Apertura::S));
    if (w) w->PosizionaSuRecord("id_ddt_ingresso", datiEvasione_.value(riga, "id_ddt_ingresso"), 1);
}
