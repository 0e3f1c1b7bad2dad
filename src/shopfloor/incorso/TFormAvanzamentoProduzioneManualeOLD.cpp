/*
 * Drives the window that reopens one recorded work phase, lets the user correct it and writes it
 * back. The constructor builds tables, lookup lists and panels; ApriPerModificaLavorazione then
 * reads the ticket and the record and fills them. From there the row sets and edit fields are the
 * working copy, and DatiLavorazione gathers them into one record for the raw-material calculation,
 * the checks and the save. classe_ decides whether quantities or serial numbers are shown and
 * gathered, and caricamento_ keeps the filling of the fields from marking the form as changed.
 */
#include "shopfloor/incorso/TFormAvanzamentoProduzioneManualeOLD.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/FrameLavorazioni.h"
#include "shopfloor/PannelliAvanzamento.h"
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include "core/KvaEditData.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace av = avanzamento;
namespace amo = avanzamentoManualeOld;

namespace pa = pannelliAvanzamento;

TFormAvanzamentoProduzioneManualeOLD::TFormAvanzamentoProduzioneManualeOLD(QWidget* owner)
    : TFormGestione(owner), owner_(owner) {
    setObjectName("FormAvanzamentoProduzioneManualeOLD");
    setWindowTitle("Avanzamento Produzione Manuale");
    Connection& db = ConnessionePrincipale();
    // The row sets get their columns before any panel is built, because the grids created further
    // down are bound to these same members.
    operatori_ = pa::tabellaOperatori();
    nc_ = pa::tabella({"quantita", "codice_nc", "descrizione_nc"});
    materie_ = pa::tabellaMaterie();
    sospensioni_ = pa::tabellaSospensioni();
    // The key is id_operatore, but the query also brings codice_operatore: operatoreScelto reads
    // it from this list to find duplicates.
    listaOperatori_ = ListaLookup::crea(db,
                                        "SELECT id_operatore, cognome_operatore, nome_operatore, codice_operatore,"
                                        " id_carta_chip FROM operatori ORDER BY cognome_operatore, nome_operatore",
                                        "id_operatore", "cognome_operatore");
    listaNc_ = ListaLookup::crea(db, "SELECT codice_nc, descrizione_nc FROM codifica_non_conformita ORDER BY codice_nc",
                                 "codice_nc", "descrizione_nc");
    listaArticoli_ = pa::listaArticoli();
    listaSospensioni_ = pa::listaSospensioni();
    listaMovimento_ = pa::listaMovimento();

    pa::comandiRegistrazione(
        contesto(), this, actCalcolaMateriePrime, actCreaMovimenti, "Crea Movimenti", "Crea Movimenti",
        [this] { CalcolaMateriePrime(); }, [this] { CreaMovimenti(); });

    auto* layout = new QVBoxLayout(AreaGestione());
    layout->setContentsMargins(4, 4, 4, 4);
    creaIntestazione(AreaGestione());
    auto* corpo = new QSplitter(Qt::Vertical, AreaGestione());
    layout->addWidget(corpo, 1);
    creaOperatori(corpo);
    creaProduzione(corpo);
    creaGestioneSn(corpo);
    creaMateriePrime(corpo);
    // These three come last because they use what the panels above created: the suspensions dock
    // is handed editDataOraAvvio, and the serial registry works on the section prepared by
    // creaGestioneSn.
    creaSospensioni();
    creaConcomitanti();
    creaRegistri();
    resize(1100, 700);
    // Panels of equal weight one under the other: no grid is the central one.
    setProperty("grigliaCentrale", QString());
}

// Bundles what the shared panel helpers need from this form: the form itself, a runner that passes
// their actions through eseguiProtetto, and the notice that something was edited. The lambdas
// capture this, so a context must not outlive the form.
pannelliAvanzamento::Contesto TFormAvanzamentoProduzioneManualeOLD::contesto() {
    return {this, [this](const std::function<void()>& f) { return eseguiProtetto(f); }, [this] { modificato(); }};
}

// The row sets are members and are destroyed before the base class deletes the child grids, so
// each grid is detached from its row set first. Without this a grid could reach a table that is
// already gone while it is being torn down. The null test covers grids that were not created.
TFormAvanzamentoProduzioneManualeOLD::~TFormAvanzamentoProduzioneManualeOLD() {
    for (KvaGriglia* g : {gridOperatori, gridNonConformita, gridMateriePrime, gridSospensioni, gridConcomitanti,
                          sezioneSn_.gridSn, sezioneSn_.gridRichieste, sezioneSn_.gridSnNc, sezioneSn_.gridInfoNc})
        if (g) g->impostaRowSet(nullptr);
}

void TFormAvanzamentoProduzioneManualeOLD::creaIntestazione(QWidget* area) {
    auto* gruppo = new QGroupBox("Dati Lavorazione", area);
    auto* g = new QGridLayout(gruppo);
    editBolla = pa::solaLettura(gruppo, "editBolla");
    editCommessa = pa::solaLettura(gruppo, "editCommessa");
    editArticolo = pa::solaLettura(gruppo, "editArticolo");
    editDescrizione = pa::solaLettura(gruppo, "editDescrizione");
    editFase = pa::solaLettura(gruppo, "editFase");
    editAttivita = pa::solaLettura(gruppo, "editAttivita");
    editDescrizioneRisorsa = pa::solaLettura(gruppo, "editDescrizioneRisorsa");
    cbRisorsa = new QComboBox(gruppo);
    cbRisorsa->setObjectName("editRisorsa");
    pa::riempiRisorse(cbRisorsa);
    // Connected after riempiRisorse, so filling the list does not run it. The description travels
    // as the data of each entry, so no query is needed when the selection changes. It also runs
    // while a record is loaded, where modificato has no effect.
    connect(cbRisorsa, &QComboBox::currentIndexChanged, this, [this] {
        editDescrizioneRisorsa->setText(cbRisorsa->currentData().toString());
        modificato();
    });
    editDataOraAvvio = pa::dataOra(gruppo, "editDataOraAvvio", contesto());
    editDataOraFine = pa::dataOra(gruppo, "editDataOraFine", contesto());
    memoNote = pa::note(gruppo, contesto());
    auto campo = [g](int riga, int colonna, const QString& etichetta, QWidget* w, int span = 1) {
        pa::campo(g, riga, colonna, etichetta, w, span);
    };
    campo(0, 0, "Bolla Di Lavoro", editBolla);
    campo(0, 2, "Commessa", editCommessa);
    campo(1, 0, "Articolo", editArticolo);
    campo(1, 2, "Descrizione", editDescrizione);
    campo(2, 0, "Fase", editFase);
    campo(2, 2, "Attivita", editAttivita);
    campo(3, 0, "Ris.Tecn.", cbRisorsa);
    campo(3, 2, "Descrizione", editDescrizioneRisorsa);
    campo(4, 0, "Data Ora Avvio", editDataOraAvvio);
    campo(4, 2, "Data Ora Fine", editDataOraFine);
    campo(5, 0, "Note", memoNote, 3);
    // Relies on the layout the constructor installed on the area; without one there would be
    // nothing to add the group to.
    area->layout()->addWidget(gruppo);
}

void TFormAvanzamentoProduzioneManualeOLD::creaOperatori(QWidget* area) {
    auto* gruppo = new QGroupBox("Operatori", area);
    auto* l = new QVBoxLayout(gruppo);
    QToolBar* b = pa::barra(gruppo, "barOperatori");
    // gridOperatori is still null when the toolbar is made; grigliaOperatori below creates the
    // grid into the member. Nothing in between may use it, and the same order holds for the other
    // grids with a toolbar.
    pa::azioneAggiungi(contesto(), b, gridOperatori, "actAggiungiOperatore");
    pa::azioneRimuovi(contesto(), b, gridOperatori, "actRimuoviOperatore");
    l->addWidget(b);
    pa::grigliaOperatori(
        contesto(), gruppo, gridOperatori, operatori_, listaOperatori_,
        [this](const PayloadRegistro& p) { return RilascioOperatore(p); }, [this](int riga) { operatoreScelto(riga); });
    l->addWidget(gridOperatori);
}

void TFormAvanzamentoProduzioneManualeOLD::creaProduzione(QWidget* area) {
    pnlProduzione = new QGroupBox("Produzione", area);
    pnlProduzione->setObjectName("pnlProduzione");
    auto* l = new QVBoxLayout(pnlProduzione);
    auto* riga = new QHBoxLayout;
    editQtaBuoni = new QLineEdit(pnlProduzione);
    editQtaBuoni->setObjectName("editQtaBuoni");
    editQtaBuoni->setMaximumWidth(90);
    // Accepts digits with at most one comma or point: "12,5", "12.5" and an empty field pass, "-3"
    // and "1.000,5" do not. The text is kept as typed and handed on unconverted by
    // DatiLavorazione.
    editQtaBuoni->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), editQtaBuoni));
    // textEdited fires for typing only, so the setText calls made while loading do not count as
    // edits.
    connect(editQtaBuoni, &QLineEdit::textEdited, this, [this] { modificato(); });
    labelQuantitaTotale = new QLabel(pnlProduzione);
    riga->addWidget(new QLabel("Qta.Buoni", pnlProduzione));
    riga->addWidget(editQtaBuoni);
    riga->addWidget(new QLabel("su", pnlProduzione));
    riga->addWidget(labelQuantitaTotale);
    riga->addStretch(1);
    l->addLayout(riga);
    QToolBar* b = pa::barra(pnlProduzione, "barNonConformita");
    pa::azioneAggiungi(contesto(), b, gridNonConformita, "actAggiungiNC");
    pa::azioneRimuovi(contesto(), b, gridNonConformita, "actRimuoviNC");
    l->addWidget(new QLabel("Qta. Non Conformi", pnlProduzione));
    l->addWidget(b);
    pa::grigliaNonConformita(contesto(), pnlProduzione, gridNonConformita, nc_, listaNc_, false,
                             [this](int riga) { codiceNcScelto(riga); });
    l->addWidget(gridNonConformita);
}

void TFormAvanzamentoProduzioneManualeOLD::creaMateriePrime(QWidget* area) {
    pnlMateriePrime = new QGroupBox("Materie Prime Usate", area);
    pnlMateriePrime->setObjectName("pnlMateriePrime");
    auto* l = new QVBoxLayout(pnlMateriePrime);
    QToolBar* b = pa::barra(pnlMateriePrime, "barMateriePrime");
    b->addAction("Aggiungi Lotto", this, [this] { eseguiProtetto([this] { AggiungiLotto(); }); })
        ->setObjectName("actAggiungiLotto");
    b->addAction("Elimina Lotto")->setObjectName("actEliminaLotto");   // no action, as in the system
    pa::azioneAggiungiMateria(contesto(), b, gridMateriePrime, materie_, ticket_);
    pa::azioneRimuovi(contesto(), b, gridMateriePrime, "actRimuoviMateriaPrima");
    l->addWidget(b);
    // The lot column has no fixed list: lottiDellaRiga builds one for the row being edited, since
    // the lots offered depend on that row's article.
    pa::grigliaMateriePrime(contesto(), pnlMateriePrime, gridMateriePrime, materie_, listaArticoli_, listaMovimento_,
                            LookupGriglia{.listaDellaRiga = [this](int r) { return lottiDellaRiga(r); },
                                          .colonne = {{"id_lotto_materiale", "Lotto"}, {"giacenza", "Giacenza"}}},
                            [this](int riga) { articoloScelto(riga); });
    l->addWidget(gridMateriePrime);
}

// The shared serial section without the custom serial, the status line and
// "Rimuovi": worked serials stay once dropped.
void TFormAvanzamentoProduzioneManualeOLD::creaGestioneSn(QWidget* area) {
    // The options and the pointers are set before preparaTabelleSn and creaPannelloSn, which both
    // work from this structure. The section points back to the form and to ticket_, so ticket_ is
    // later refreshed by assignment in place and its address stays valid.
    pa::SezioneSn& s = sezioneSn_;
    s.campoCustomSn = false;
    s.mostraSnCustom = false;
    s.rimozione = false;
    s.form = this;
    s.ticket = &ticket_;
    s.listaNc = listaNc_;
    pa::preparaTabelleSn(s);
    pa::creaPannelloSn(contesto(), area, s, [this](const PayloadRegistro& p) { return RilascioSn(p); }, {});
    // Second names for widgets of the section, kept in step because the section's own pointers are
    // not replaced afterwards in this form.
    pnlGestioneSn = s.pannello;
    gridSn = s.gridSn;
}

void TFormAvanzamentoProduzioneManualeOLD::creaSospensioni() {
    pa::dockSospensioni(
        contesto(), this, gridSospensioni, sospensioni_, listaSospensioni_, editDataOraAvvio,
        [this] {
            // The start date is read at the moment of the click, so a new suspension follows the
            // date now in the header even if it has not been saved.
            pa::aggiungiSospensione(gridSospensioni, sospensioni_, editDataOraAvvio->date());
            modificato();
        },
        QString());
}

void TFormAvanzamentoProduzioneManualeOLD::creaConcomitanti() {
    const RowSet o = ConnessionePrincipale().query(
        "SELECT id_operatore, cognome_operatore, nome_operatore FROM operatori ORDER BY cognome_operatore, nome_operatore");
    pa::dockConcomitanti(
        contesto(), this, cbOperatoreConcomitanti, gridConcomitanti, concomitanti_, o, {},
        [this] { MostraConcomitanti(); }, [this](int riga) { ApriConcomitante(riga); });
}

void TFormAvanzamentoProduzioneManualeOLD::MostraConcomitanti() {
    // Takes the start and end fields as they stand in the window, so times that were edited but
    // not saved count as well.
    pa::mostraConcomitanti(gridConcomitanti, cbOperatoreConcomitanti, idLavorazione_, editDataOraAvvio, editDataOraFine);
}

TFormAvanzamentoProduzioneManualeOLD* TFormAvanzamentoProduzioneManualeOLD::ApriConcomitante(int riga) {
    // The new window has this one as owner. As the owner is then not a FrameLavorazioni, closing
    // the second window refreshes no work list.
    auto* altra = new TFormAvanzamentoProduzioneManualeOLD(this);
    altra->show();
    altra->move(pos() + QPoint(20, 20));
    // The order is fixed by the callee: ticket first, work id second.
    altra->ApriPerModificaLavorazione(
        {concomitanti_.value(riga, "codice_bolla_lavoro"), concomitanti_.value(riga, "id_lavorazione")});
    return altra;
}

void TFormAvanzamentoProduzioneManualeOLD::creaRegistri() {
    // Every operator, in service or not.
    TFrameRegistroSpalla* r = FrameRegistroOperatori = pa::registroOperatori(this, std::nullopt, false);
    r->Apri();

    // The serial registry is only created here. It is opened by ApriPerModificaLavorazione,
    // because its condition needs the job and phase of the ticket, and only for serialized
    // articles.
    pa::creaRegistroSn(contesto(), sezioneSn_);
    FrameRegistroSN = sezioneSn_.registro;
}

// ---- opening ------------------------------------------------------------------------------

void TFormAvanzamentoProduzioneManualeOLD::ApriPerModificaLavorazione(const QVariantList& Parametri) {
    ApriPerModifica(Parametri);
    // Held until the method returns, also when a read throws, so the signals raised by filling the
    // fields do not mark the form as changed.
    QScopedValueRollback<bool> c(caricamento_, true);
    Connection& db = ConnessionePrincipale();
    idLavorazione_ = Parametri.value(1).toInt();
    ticket_ = av::leggiTicket(db, Parametri.value(0).toString());
    // Must follow the ticket, whose code it is read by, and come before anything that depends on
    // the article being serialized or a single piece.
    classe_ = amo::leggiClasse(db, ticket_.codiceBolla);
    av::Lavorazione l;
    // The type comes from the article class and is set before the load, which receives the same
    // record.
    l.tipo = classe_.serializzata ? av::Tipo::Serializzata : av::Tipo::Semplice;
    av::caricaLavorazione(db, idLavorazione_, ticket_, l);
    versioneLavorazione_ = l.versioneLavorazione.toString();
    // A single piece starts without raw materials. Since DatiLavorazione reads the list back from
    // the table, materials that were on the record are not handed to the save either.
    if (classe_.pezzoUnico) l.materiePrime.clear();

    editBolla->setText(ticket_.codiceBolla);
    editCommessa->setText(ticket_.codiceCommessa);
    editArticolo->setText(ticket_.codiceArticolo);
    editDescrizione->setText(ticket_.descrizioneArticolo);
    editFase->setText(QString::number(ticket_.fase));
    editAttivita->setText(ticket_.codiceAttivita + " " + ticket_.nomeAttivita);
    labelQuantitaTotale->setText(av::formatoQuantita(ticket_.quantitaTotale));
    // Exactly one of the two panels is visible: quantities for plain articles, serial numbers for
    // serialized ones. DatiLavorazione makes the same choice when it collects the
    // non-conformities.
    pnlProduzione->setVisible(!classe_.serializzata);
    pnlGestioneSn->setVisible(classe_.serializzata);
    if (classe_.serializzata) {
        // The condition is built from the job and from the phase that faseRegistroSn gives for
        // this one, and must be in place before the registry is opened.
        const int precedente = amo::faseRegistroSn(db, ticket_.codiceCommessa, ticket_.fase);
        FrameRegistroSN->ImpostaCondizioneFissa(amo::condizioneRegistroSn(ticket_.codiceCommessa, precedente));
        FrameRegistroSN->Apri();
    }
    mostraLavorazione(l);
    // Has to come after mostraLavorazione, which writes the recorded quantity into the same field.
    // A single piece always shows 1, and the field is locked so that it stays so.
    if (classe_.pezzoUnico) editQtaBuoni->setText("1");
    editQtaBuoni->setReadOnly(classe_.pezzoUnico);
    SetDatiModificati(false);
}

// Puts a loaded record on screen. Rows are replaced through the grid models and not by assigning
// the row sets, so that a grid and its table change together. It expects caricamento_ to be set by
// the caller, otherwise setting the resource or the times could count as an edit.
void TFormAvanzamentoProduzioneManualeOLD::mostraLavorazione(const av::Lavorazione& l) {
    editQtaBuoni->setText(l.quantitaBuoni);
    editDataOraAvvio->setDateTime(l.inizio);
    editDataOraFine->setDateTime(l.fine);
    memoNote->setPlainText(l.note);
    // findText gives -1 for a name that is not in the list; the max turns that into 0, so the
    // first entry is selected instead of none.
    cbRisorsa->setCurrentIndex(std::max(0, cbRisorsa->findText(l.risorsa)));
    gridOperatori->modello()->sostituisci(pa::righeOperatori(l.operatori));
    gridSospensioni->modello()->sostituisci(pa::righeSospensioni(l.sospensioni));
    // Built with the same columns as nc_, because it takes the place of that table's content as a
    // whole.
    RowSet n = pa::tabella({"quantita", "codice_nc", "descrizione_nc"});
    for (const av::NonConformita& p : l.nonConformita) {
        const int r = n.appendRow();
        n.setValue(r, "quantita", QVariant::fromValue(p.quantita));
        n.setValue(r, "codice_nc", p.codiceNc);
        n.setValue(r, "descrizione_nc", p.descrizioneNc);
    }
    gridNonConformita->modello()->sostituisci(std::move(n));
    pa::mostraSerialNumbers(sezioneSn_, l);
    mostraMateriePrime(l.materiePrime);
}

// Used by the load and by the recalculation. The whole list is replaced, so rows added or changed
// by hand are lost.
void TFormAvanzamentoProduzioneManualeOLD::mostraMateriePrime(const QList<av::MateriaPrima>& materie) {
    gridMateriePrime->modello()->sostituisci(pa::righeMaterie(materie));
}

// ---- edits ----------------------------------------------------------------------------------

void TFormAvanzamentoProduzioneManualeOLD::modificato() {
    // Common end of the edit handlers. While a record is being loaded it does nothing, so handlers
    // need not tell the user's changes from the form's own.
    if (!caricamento_) SetDatiModificati(true);
}

void TFormAvanzamentoProduzioneManualeOLD::codiceNcScelto(int riga) {
    pa::scriviCodiceNc(gridNonConformita, nc_, *listaNc_, riga);
}

void TFormAvanzamentoProduzioneManualeOLD::articoloScelto(int riga) {
    // The warehouse of the phase is the one CalcolaMateriePrime also uses, so rows entered by hand
    // and computed rows start from the same place.
    pa::articoloScelto(gridMateriePrime, materie_, riga, ticket_.magazzinoFase);
}

// The lots of the row's article with a positive stock, counting only
// movements without a phase in warehouses that count for stock.
std::shared_ptr<ListaLookup> TFormAvanzamentoProduzioneManualeOLD::lottiDellaRiga(int riga) {
    // The editor may ask for a row that does not exist; it then gets no list at all.
    if (riga < 0 || riga >= materie_.rowCount()) return nullptr;
    // Stock is the signed sum of a lot's movements: +10 and -4 list the lot with 6, while +5 and
    // -5 give 0 and HAVING drops it. ONLY leaves out tables that inherit from movimenti_magazzino,
    // and a warehouse whose flag is null counts as one that determines stock.
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT m.id_lotto_materiale, sum(m.quantita_movimento) AS giacenza"
                             " FROM ONLY movimenti_magazzino m"
                             " JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino"
                             " WHERE m.codice_articolo = :articolo AND m.fase IS NULL AND m.id_lotto_materiale IS NOT NULL"
                             "   AND coalesce(g.determina_giacenza, true)"
                             " GROUP BY m.id_lotto_materiale HAVING sum(m.quantita_movimento) > 0"
                             " ORDER BY m.id_lotto_materiale",
                             "id_lotto_materiale", "giacenza", {{"articolo", materie_.at(riga, "codice_articolo").asString()}});
}

// The older form tells operators apart by their code ("Matricola").
bool TFormAvanzamentoProduzioneManualeOLD::matricolaPresente(const QVariant& matricola, int esclusa) const {
    // Rows without an operator id are still to be filled in and are skipped. esclusa is the row
    // being edited, which would otherwise match itself; -1 excludes none.
    for (int i = 0; i < operatori_.rowCount(); ++i)
        if (i != esclusa && !operatori_.value(i, "id_operatore").isNull() &&
            operatori_.at(i, "codice_operatore").asString() == matricola.toString())
            return true;
    return false;
}

void TFormAvanzamentoProduzioneManualeOLD::operatoreScelto(int riga) {
    const int l = listaOperatori_->indiceDi(operatori_.value(riga, "id_operatore"));
    // An id that is not in the list, or an empty one, leaves the row as it is.
    if (l < 0) return;
    // The grid has already written the chosen id into the row, so the row itself is left out of
    // the search. On a duplicate the whole row goes, not just the choice.
    if (matricolaPresente(listaOperatori_->righe().value(l, "codice_operatore"), riga)) {
        Dlg::MessaggioDlg("L'operatore è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
        gridOperatori->modello()->eliminaRiga(riga);
        return;
    }
    pa::copiaOperatore(gridOperatori, riga, *listaOperatori_, l);
    modificato();
}

bool TFormAvanzamentoProduzioneManualeOLD::RilascioOperatore(const PayloadRegistro& payload) {
    for (int r = 0; r < payload.righe.size(); ++r) {
        // Checked just before each insertion, so the search also sees rows added earlier from the
        // same drop. No row is excluded, because the dropped one is not in the table yet.
        if (matricolaPresente(payload.valore(r, "codice_operatore"), -1)) {
            Dlg::MessaggioDlg("L'operatore è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
            return false;
        }
        pa::aggiungiOperatore(gridOperatori, operatori_, payload, r);
    }
    modificato();
    return true;
}

bool TFormAvanzamentoProduzioneManualeOLD::RilascioSn(const PayloadRegistro& payload) {
    // The serials go in first: CalcolaMateriePrime takes its base quantity from the section as it
    // then stands. An empty material list is filled without asking, while an existing one is
    // replaced only if the user agrees. The call passes false so that the question is not put
    // twice.
    pa::aggiungiSnLavorati(sezioneSn_, payload);
    modificato();
    if (materie_.rowCount() == 0) CalcolaMateriePrime(false);
    else if (Dlg::MessaggioDlg("Ricalcolare la Materia Prima per i nuovi SN?", Dlg::TipoInformazione,
                               Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        CalcolaMateriePrime(false);
    return true;
}

void TFormAvanzamentoProduzioneManualeOLD::AggiungiLotto() {
    if (pa::aggiungiLotto(gridMateriePrime, materie_)) modificato();
}

// Proposes the raw materials for the quantity worked. The base quantity comes from the form as
// edited: from good and non-conforming pieces or from the serials, depending on the type. The
// result replaces the present list, hence the confirmation unless chiedi is false. Single pieces
// are left alone before any question is asked.
void TFormAvanzamentoProduzioneManualeOLD::CalcolaMateriePrime(bool chiedi) {
    if (classe_.pezzoUnico) return;
    if (chiedi && !pa::confermaRicalcolo()) return;
    const av::Lavorazione l = DatiLavorazione();
    const Decimal base = av::quantitaBase(l.tipo, l.quantitaBuoni, l.nonConformita, l.sn);
    mostraMateriePrime(av::calcolaMateriePrime(ConnessionePrincipale(), ticket_.codiceCommessa, ticket_.fase,
                                               ticket_.magazzinoFase, base));
    SetDatiModificati(true);
}

// ---- the save -------------------------------------------------------------------------------

av::Lavorazione TFormAvanzamentoProduzioneManualeOLD::DatiLavorazione() const {
    // Collects the form into a new record without changing anything on screen. It can be called at
    // any time, and every caller sees the values of that moment.
    av::Lavorazione l;
    l.modifica = true;
    l.idLavorazione = idLavorazione_;
    av::impostaTicket(l, ticket_);
    // The version as last read, not the current one in the database: the save can notice a change
    // made elsewhere only by comparing the two.
    l.versioneLavorazione = versioneLavorazione_;
    l.tipo = classe_.serializzata ? av::Tipo::Serializzata : av::Tipo::Semplice;
    l.risorsa = cbRisorsa->currentText();
    l.inizio = editDataOraAvvio->dateTime();
    l.fine = editDataOraFine->dateTime();
    l.note = memoNote->toPlainText();
    l.quantitaBuoni = editQtaBuoni->text();
    l.operatori = pa::operatoriDi(operatori_);
    // Only plain articles have their non-conformities in nc_. For serialized ones this list stays
    // empty here and datiSerialNumbers adds the data of the serial section further down.
    if (!classe_.serializzata)
        for (int i = 0; i < nc_.rowCount(); ++i)
            l.nonConformita << av::NonConformita{nc_.at(i, "quantita").asDecimal(), nc_.at(i, "codice_nc").asString(),
                                                 nc_.at(i, "descrizione_nc").asString(), false};
    for (int i = 0; i < materie_.rowCount(); ++i) l.materiePrime << pa::materiaDi(materie_, i);
    l.sospensioni = pa::sospensioniDi(sospensioni_);
    if (classe_.serializzata) pa::datiSerialNumbers(sezioneSn_, l);
    return l;
}

void TFormAvanzamentoProduzioneManualeOLD::CreaMovimenti() {
    // Takes the focus away from the field or cell being edited before the values are collected, so
    // an editor that commits on losing focus is included.
    editCommessa->setFocus();
    const av::Lavorazione l = DatiLavorazione();
    // Machine, operators and times come before the raw-material code, the
    // list checks after it: the shared checks run here on the header alone,
    // and whole again by the save.
    av::Lavorazione intestazione = l;
    // Only the copy is emptied; l keeps its materials for the test further down.
    intestazione.materiePrime.clear();
    intestazione.richieste.clear();
    intestazione.snNonConformi.clear();
    intestazione.sospensioni.clear();
    // No result is looked at, so a failed check can stop the operation only by throwing. Nothing
    // has been written at this point.
    av::controllaDati(intestazione);
    // Asks for confirmation only when the record has no materials although articles are listed for
    // this job and phase. The query runs only if the list is empty.
    if (l.materiePrime.isEmpty() &&
        ConnessionePrincipale().scalar<bool>(
            "SELECT EXISTS (SELECT 1 FROM articoli_x_commessa WHERE codice_commessa = :commessa AND fase = :fase)",
            {{"commessa", ticket_.codiceCommessa}, {"fase", ticket_.fase}})) {
        // The user has to type back the code shown in the prompt. Any other answer leaves the
        // window open with nothing saved.
        const QString codice = amo::codiceConferma();
        if (KvaInputBox(amo::TitoloMateriaPrima, amo::testoConferma(codice), QString(), false) != codice) return;
    }
    // Set even when the user edited nothing, so that Salva finds the form changed and movements
    // can be created from an untouched record.
    SetDatiModificati(true);
    Salva();
    close();
}

void TFormAvanzamentoProduzioneManualeOLD::salvaDati() {
    // The kind of movement follows from the setup flag of the ticket and the two flags of the
    // article class, not from anything entered in the form.
    const amo::Movimento movimento =
        amo::tipoMovimento(ticket_.prevedeAllestimento, classe_.pezzoUnico, classe_.serializzata);
    pa::conProgresso([&](const av::Passo& passo) {
        // The record is collected again here and not passed on from CreaMovimenti, so this method
        // depends on the form alone. The callback lets the save report its steps to the progress
        // display.
        amo::salva(ConnessionePrincipale(), DatiLavorazione(), classe_.pezzoUnico, movimento, passo);
    });
    // A further save compares with what this one left.
    ticket_ = av::leggiTicket(ConnessionePrincipale(), ticket_.codiceBolla);
    versioneLavorazione_ = av::versioneLavorazione(ConnessionePrincipale(), idLavorazione_);
}

void TFormAvanzamentoProduzioneManualeOLD::closeEvent(QCloseEvent* evento) {
    // The base class decides first whether the window may close; if it refuses, the list of the
    // owner is not refreshed.
    TFormGestione::closeEvent(evento);
    if (!evento->isAccepted()) return;
    // owner_ becomes null when the owner is destroyed first, and the cast gives null for that as
    // for an owner of another kind. In both cases there is nothing to refresh.
    if (auto* frame = dynamic_cast<FrameLavorazioni*>(owner_.data())) frame->AggiornaDopoAvanzamento();
}
