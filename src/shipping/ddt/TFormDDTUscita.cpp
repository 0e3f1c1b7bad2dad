/*
 * Lets the user write, change, lock and delete outgoing delivery notes, with side registries whose
 * records can be dropped on the note. The header is one row in testata_, shown through the
 * bindings in legami_; the rows live in a working table behind lavoro_, and righe_ is the copy of
 * it that the grid shows. A cell edit changes righe_ first and is then written to the working
 * table, from which the grid is rebuilt after drops and loads. Two flags are shared throughout:
 * caricando_ marks changes made by the code so handlers do not take them for the user's, and
 * bloccata_ tells whether the note may be edited. The causal must be applied before the addressee,
 * because it decides whether the subject is read as customer or supplier. Saving and undoing are
 * functions looked up by name in the window registry, and commands are hidden when theirs is
 * missing.
 */
#include "shipping/ddt/TFormDDTUscita.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/FatturaImmediataInterfacce.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormOpzioniDaScegliere.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "shipping/ddt/PackingDDT.h"
#include "shipping/ddt/PannelloPackingPronte.h"
#include "shipping/ddt/TFormOpzioniAvanzateDragDropArticolo.h"
#include "shipping/packing/TFormPackingInDDT.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace du = ddt_uscita;

// Keys for functions looked up in registroFinestre() at run time. Without the save service the
// "Conferma" command is hidden and SalvaDDT throws; without the undo service the delete command is
// hidden; without the check service the save goes on with nothing to unlink.
const QString TFormDDTUscita::ServizioSalvaDDT = QStringLiteral("TFormDDTUscita.SalvaDDT");
const QString TFormDDTUscita::ServizioControllaDDT = QStringLiteral("TFormDDTUscita.ControllaDDT");
const QString TFormDDTUscita::ServizioAnnullaEffetti = QStringLiteral("TFormDDTUscita.AnnullaEffettiDDT");
const QString TFormDDTUscita::ServizioBloccaPerEliminare = QStringLiteral("TFormDDTUscita.BloccaPerEliminare");

namespace {

const QString DDTTitolo = QStringLiteral("DDT Uscita");
const QString DDTMessaggioTabella = QStringLiteral(
    "Attenzione: Ci sono altre form aperte per DDT Uscita,\r\nè possibile creare una sola DDT Uscita alla Volta");

// A combo of codes (data) with a description beside each.
void ddtRiempi(QComboBox* c, const RowSet& righe, const QString& codice, const QString& descrizione) {
    // Clearing and refilling would emit currentIndexChanged, which on the causal combo writes the
    // header and applies the causal. The previous choice is remembered by its code and not by its
    // index, because the new list may have another length or order.
    const QSignalBlocker blocco(c);
    const QVariant prima = c->currentData();
    c->clear();
    // The blank entry with null data must stay at index 0: ddtSeleziona picks that index for a
    // null code, and the last line of this function falls back on it.
    c->addItem(QString(), QVariant());
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QString cod = righe.at(r, codice).asString();
        const QString des = descrizione.isEmpty() ? QString() : righe.at(r, descrizione).asString();
        c->addItem(des.isEmpty() ? cod : cod + " - " + des, cod);
    }
    // findData gives -1 when the earlier code is no longer in the list, and max(0, -1) = 0 then
    // selects the blank entry.
    c->setCurrentIndex(std::max(0, c->findData(prima)));
}

// Shows a code without telling anyone: signals are held and the header row is not touched. A null
// code selects index 0. A code missing from the list becomes typed text in an editable combo,
// while a fixed combo falls back to index 0 and the header still holds the stored code.
void ddtSeleziona(QComboBox* c, const QVariant& codice) {
    const QSignalBlocker blocco(c);
    const int i = codice.isNull() ? 0 : c->findData(codice.toString());
    if (i >= 0) c->setCurrentIndex(i);
    else if (c->isEditable()) c->setEditText(codice.toString());
    else c->setCurrentIndex(0);
}

// A combo of fixed choices, each its own code, after an empty one when `vuota`.
void ddtScelte(QComboBox* c, std::initializer_list<const char*> scelte, bool vuota) {
    if (vuota) c->addItem(QString(), QVariant());
    for (const char* s : scelte) c->addItem(s, QString(s));
}

// The addresses of a subject, by their street.
void ddtIndirizzi(QComboBox* c, const RowSet& indirizzi) {
    // No blank entry is added here, so the combo's index equals the row in the address RowSet. The
    // handlers of the two address combos use the index directly as a row and would copy the wrong
    // address if an entry were put in front.
    c->clear();
    for (int r = 0; r < indirizzi.rowCount(); ++r) c->addItem(indirizzi.at(r, "indirizzo").asString());
}

// The columns with their type set by field name.
std::vector<ColonnaGriglia> ddtConTipi(std::vector<ColonnaGriglia> colonne) {
    static const QStringList decimali{"quantita", "prezzo_listino", "sconto_1", "sconto_2", "sconto_3",
                                      "sconto_4", "totale", "quantita_ordine"};
    static const QStringList interi{"riga", "revisione_articolo", "stato_errore", "immagine_riga",
                                    "id_ordine_cliente", "ordine_cliente_numero_riga", "id_ordine_fornitore",
                                    "numero_riga"};
    // The type goes by field name, so a field shared by the rows grid and the orders grid, such as
    // quantita, gets the same type in both. A field found in none of the lists keeps the type
    // colonnaGriglia gave it.
    for (ColonnaGriglia& c : colonne) {
        if (decimali.contains(c.campo)) c.tipo = TipoDato::Decimale;
        else if (interi.contains(c.campo)) c.tipo = TipoDato::Intero;
        else if (c.campo == "tracciabile" || c.campo == "genera_sn") c.tipo = TipoDato::Booleano;
    }
    return colonne;
}

// Null reads as 0, and the callers take 0 to mean that the row has no order.
int ddtfIntero(const QVariant& v) { return v.isNull() ? 0 : Campo(v).asInteger(); }

}  // namespace

// ---- creation ---------------------------------------------------------------------------

TFormDDTUscita::TFormDDTUscita(QWidget* owner)
    : TFormDocumento(owner), db_(ConnessionePrincipale()), lavoro_(db_), righe_(du::listaRigheVuota()) {
    setObjectName("TFormDDTUscita");
    setWindowTitle(DDTTitolo);
    // Must exist before the boxes are built, since creaTestata, creaDestinazione and creaPiede
    // register their fields on it.
    legami_ = new LegameCampi(this);
    actSalva->setText("&Conferma");
    actElimina->setText("&Elimina DDT");
    actSbloccaDDT = aggiungiComando("Sblocca DDT Evaso", "actSbloccaDDT", [this] { SbloccaDDT(); });
    actPackingAssociate = aggiungiComando("Packing Associate", "actPackingAssociate",
                                          [this] { TFormPackingInDDT::ApriPerDDT(this, idDDT_); });
    actFatturaImmediata = aggiungiComando("Fattura Immediata", "btnfattura", [this] { btnfatturaClick(); });
    // Stays off until AbilitaFatturaImmediata() has checked a stored note, which happens after a
    // load and after a save.
    actFatturaImmediata->setEnabled(false);
    actInviaEmail = aggiungiComando("Invia Email", "btnInviaEmail", [this] { InviaEmail(); });

    auto* layout = colonnaDocumento();
    auto* alto = new QHBoxLayout;
    alto->addWidget(creaTestata(), 3);
    alto->addWidget(creaDestinazione(AreaGestione()), 2);
    layout->addLayout(alto);
    layout->addWidget(creaRighe(AreaGestione()), 1);
    layout->addWidget(creaPiede(AreaGestione()));
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    dichiaraDocumento({.tipo = &du::TipoDDTUscita,
                       .testata = &testata_,
                       .titolo = DDTTitolo,
                       .titoloNuovo = "DDT Uscita: Nuovo Documento",
                       .titoloSalvato = "DDT Uscita: ",
                       .quotaSchermo = 0.9});

    // Comes before lookups and registries because without the working table there are no rows to
    // edit. When its creation fails the constructor ends on the next line, leaving a window with
    // its fields but without filled lists or side registries.
    creaTabellaRigheInCorso();
    if (!tabellaCreata_) return;
    AggiornaTabelleRiferimento();
    creaRegistri();
    // Pinned until "&Nuovo" sets it to auto-hide.
    PannelloAutoNascosto::Dichiara(
        this, {{"dockRegistroDDT", Qt::LeftDockWidgetArea, PannelloAutoNascosto::Avvio::Fissato}});
    // The window starts locked on a header that apriTestata makes at least one row long, since
    // later code reads row 0 without asking. The changed flag is cleared after the fields have
    // been filled, so a window just opened counts as unmodified.
    ImpostaBloccata(true);
    apriTestata(-1);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The header's bindings are confirmed by SalvaDDT, the packing window's save
// too, once the save service is there: not declared to the base, let go here.
TFormDDTUscita::~TFormDDTUscita() {
    // The row sets are members of the window and are destroyed before its child widgets, which the
    // QWidget base deletes afterwards. Grids and bindings still point at those row sets, so both
    // are detached here while the data exists.
    sganciaGriglie();
    legami_->impostaRowSet(nullptr);
}

void TFormDDTUscita::creaTabellaRigheInCorso() {
    try {
        // An EDatabaseError here leaves tabellaCreata_ false and tells the user that another
        // window for these notes is open. Other exceptions are not caught and leave the
        // constructor.
        lavoro_.crea();
        tabellaCreata_ = true;
    } catch (const EDatabaseError&) {
        tabellaCreata_ = false;
        Dlg::MessaggioDlg(DDTMessaggioTabella, Dlg::TipoInformazione, Dlg::Ok);
    }
}

// Two labelled fields a row; the causal's description, the addressee's
// button and the warehouse's name beside theirs.
QGroupBox* TFormDDTUscita::creaTestata() {
    Intestazione t = creaIntestazione("Testata DDT");
    t.box->setObjectName("pnlTestata");
    t.campi = GrigliaCampi(t.griglia, 2);
    QGroupBox* gb = t.box;
    const auto posa = t.posatore();
    const auto combo = t.fabbrica<QComboBox>();
    const auto etichetta = t.fabbrica<QLabel>();
    // Each field made where it is laid: the tab order is the order below.
    posa("Causale", editCausale = combo("editCausale"));
    // The description takes columns 2 and 3 of row 0, the place of the second field of that row.
    // The jump to row 1 that follows keeps the next field from being laid on top of it.
    t.griglia->addWidget(labelDescrizioneCausale = etichetta("labelDescrizioneCausale"), 0, 2, 1, 2);
    t.campi.vaiARiga(1);
    posa("Numero DDT", editNumeroDDT = campoTesto(gb, "editNumeroDDT", true));
    posa("Data DDT", editDataDDT = t.fabbrica<KvaEditData>()("editDataDDT"));
    posa("Anno", editAnno = campoTesto(gb, "editAnno"));
    t.campi.vaiARiga(t.campi.rigaSuccessiva());
    auto* codice = new QWidget(gb);   // the code with its button, under one label
    auto* righeCodice = new QHBoxLayout(codice);
    righeCodice->setContentsMargins(0, 0, 0, 0);
    righeCodice->addWidget(editIntestatario = campoTesto(codice, "editIntestatario"), 1);
    btnApriIntestatario = new QToolButton(codice);
    btnApriIntestatario->setObjectName("btnApriIntestatario");
    btnApriIntestatario->setText("...");
    righeCodice->addWidget(btnApriIntestatario);
    labelIntestatario = posa("Codice Intestatario", codice);
    labelIntestatario->setObjectName("labelIntestatario");
    posa("Ragione Sociale", editNomeIntestatario = campoTesto(gb, "editNomeIntestatario"));
    posa("P. IVA o Cod Fiscale", editPartitaIva = campoTesto(gb, "editPartitaIva"));
    posa("Indirizzo", editIndirizzoIntestatario = combo("editIndirizzoIntestatario"));
    posa("CAP", editCapIntestatario = campoTesto(gb, "editCapIntestatario"));
    posa("Città", editCittaIntestatario = campoTesto(gb, "editCittaIntestatario"));
    posa("Provincia", editProvinciaIntestatario = campoTesto(gb, "editProvinciaIntestatario"));
    posa("Stato", editStatoIntestatario = campoTesto(gb, "editStatoIntestatario"));
    posa("Termini Pagamento", editTerminiPagamento = combo("editTerminiPagamento"));
    posa("Modalità", editModalitaPagamento = combo("editModalitaPagamento"));
    posa("Agente", editAgente = campoTesto(gb, "editAgente", true));
    // The row number is kept because two things share it: the combo with its label in columns 0
    // and 1, and the warehouse's name in columns 2 and 3. Asking for the next row again after
    // placing the combo would give another one.
    const int rigaMagazzino = t.campi.rigaSuccessiva();
    t.campi.vaiARiga(rigaMagazzino);
    editMagazzinoDestinazione = combo("editMagazzinoDestinazione");
    labelMagazzinoDestinazione = posa("Mag. Destinazione", editMagazzinoDestinazione);
    labelMagazzinoDestinazione->setObjectName("labelMagazzinoDestinazione");
    t.griglia->addWidget(labelNomeMagazzino = etichetta("labelNomeMagazzino"), rigaMagazzino, 2, 1, 2);

    legami_->testo(editNumeroDDT, "codice_bolla");
    // A bound field is otherwise writable whatever the widget says.
    const auto precompilato = [this] {
        return campiPrecompilatiBloccati_ ? QStringLiteral("Dato non modificabile") : QString();
    };
    // The lock is a function and not a value: it looks at campiPrecompilatiBloccati_ when the
    // binding asks, and an empty text means the field is free. applicaCampiPrecompilati therefore
    // calls aggiornaBlocchi() after changing the flag.
    legami_->data(editDataDDT, "data_bolla").bloccato(precompilato);
    legami_->testo(editAnno, "anno").lunghezzaMassima(4).bloccato(precompilato);
    legami_->testo(editNomeIntestatario, "nome_intestatario").lunghezzaMassima(50).bloccato(precompilato);
    legami_->testo(editPartitaIva, "partita_iva");
    legami_->testo(editCapIntestatario, "cap_intestatario");
    legami_->testo(editCittaIntestatario, "citta_intestatario").lunghezzaMassima(30);
    legami_->testo(editProvinciaIntestatario, "provincia_intestatario");
    legami_->testo(editStatoIntestatario, "stato_intestatario");

    // currentIndexChanged also fires when code moves the index, unlike activated. That is why
    // ddtRiempi and ddtSeleziona block the combo's signals, and why code that selects a causal has
    // to call ApplicaCausale() itself.
    connect(editCausale, &QComboBox::currentIndexChanged, this, [this] {
        eseguiProtetto([this] {
            scriviTestata("codice_causale", editCausale->currentData());
            ApplicaCausale();
        });
    });
    connect(editIntestatario, &QLineEdit::editingFinished, this, [this] {
        if (MDPrincipale && !testata_.isEmpty())
            MDPrincipale->ScriviLog(0, "TFormDDTUscita", "editIntestatarioPropertiesCLoseUp",
                                    "Scelto :" + testata_.at(0, "indirizzo_intestatario").asString());
        // Enter emits editingFinished even on an unchanged code. Going on would read the subject
        // again and run SceltaDestinazione, which empties a destination different from the
        // addressee.
        if (editIntestatario->text() == soggetto()) return;
        eseguiProtetto([this] { intestatarioScelto(editIntestatario->text()); });
    });
    connect(editNomeIntestatario, &QLineEdit::editingFinished, this, [this] {
        eseguiProtetto([this] {
            // The typed name is looked up as a subject. When no code is found the text stays as a
            // free name, since the field is also bound to nome_intestatario. When the name leads
            // to the present addressee nothing is reloaded.
            const QString codice = du::soggettoConNome(db_, editNomeIntestatario->text());
            if (codice.isEmpty() || codice == soggetto()) return;
            intestatarioScelto(codice);
        });
    });
    connect(editIndirizzoIntestatario, &QComboBox::activated, this, [this](int i) {
        eseguiProtetto([this, i] {
            if (i < 0 || i >= indirizziIntestatario_.rowCount()) return;
            du::copiaIndirizzo(testata_, du::indirizzoDa(indirizziIntestatario_, i), "intestatario", false);
            mostraTestata();
            ImpostaDatiModificati();
            caricaIndirizziDestinazione(soggetto());
        });
    });
    legaCombo(editTerminiPagamento, "codice_termine_pagamento");
    legaCombo(editModalitaPagamento, "codice_modalita_pagamento");
    legaCombo(editMagazzinoDestinazione, "magazzino_destinazione", [this] { mostraCaratteristicheCausale(); });
    connect(btnApriIntestatario, &QToolButton::clicked, this,
            [this] { eseguiProtetto([this] { ApriIntestatario(); }); });
    new RilascioRegistro(editIntestatario, [this](const PayloadRegistro& p) { return rilascioSoggetto(p, false); });
    return gb;
}

QGroupBox* TFormDDTUscita::creaDestinazione(QWidget* area) {
    auto* gb = new QGroupBox("Destinatario DDT", area);
    gb->setObjectName("gbDestinatario");
    auto* g = new QGridLayout(gb);
    // One field a row here. Rows 0 and 1 are taken by the two radio buttons and "Altri
    // Destinatari", so the labelled fields start from row 2.
    Intestazione d{gb, g, GrigliaCampi(g, 1)};
    gbSceltaDestinazione = new QGroupBox("Destinazione", gb);
    gbSceltaDestinazione->setObjectName("gbSceltaDestinazione");
    auto* s = new QHBoxLayout(gbSceltaDestinazione);
    rbUgualeIntestatario = new QRadioButton("Uguale all' Intestatario", gbSceltaDestinazione);
    rbUgualeIntestatario->setObjectName("rbUgualeIntestatario");
    rbDiversaIntestatario = new QRadioButton("Diversa dall' Intestatario", gbSceltaDestinazione);
    rbDiversaIntestatario->setObjectName("rbDiversaIntestatario");
    s->addWidget(rbUgualeIntestatario);
    s->addWidget(rbDiversaIntestatario);
    rbUgualeIntestatario->setChecked(true);
    ckAltriDestinatari = new QCheckBox("Altri Destinatari", gb);
    ckAltriDestinatari->setObjectName("ckAltriDestinatari");
    g->addWidget(gbSceltaDestinazione, 0, 0, 1, 2);
    g->addWidget(ckAltriDestinatari, 1, 1);
    d.campi.vaiARiga(2);
    d.campi.posa("Codice", editDestinatario = campoTesto(gb, "editDestinatario"));
    d.campi.posa("Nome", editNomeDestinatario = campoTesto(gb, "editNomeDestinatario"));
    d.campi.posa("Indirizzo", editIndirizzoDestinazione = d.fabbrica<QComboBox>()("editIndirizzoDestinazione"));
    d.campi.posa("Altro Indirizzo", editAltroDestinatario = campoTesto(gb, "editAltroDestinatario"));
    // The free-text address and the address list stand for the same thing and are shown one in
    // place of the other. AltriDestinatari swaps them by hand, caricaDocumento according to
    // whether the note has an address serial.
    editAltroDestinatario->setVisible(false);
    d.campi.posa("CAP", editCapDestinatario = campoTesto(gb, "editCapDestinatario"));
    d.campi.posa("Città", editCittaDestinatario = campoTesto(gb, "editCittaDestinatario"));
    d.campi.posa("Provincia", editProvinciaDestinatario = campoTesto(gb, "editProvinciaDestinatario"));
    d.campi.posa("Stato", editStatoDestinatario = campoTesto(gb, "editStatoDestinatario"));
    legami_->testo(editNomeDestinatario, "nome_destinatario").lunghezzaMassima(50);
    legami_->testo(editAltroDestinatario, "indirizzo_destinatario").lunghezzaMassima(50);
    legami_->testo(editCapDestinatario, "cap_destinatario");
    legami_->testo(editCittaDestinatario, "citta_destinatario").lunghezzaMassima(30);
    legami_->testo(editProvinciaDestinatario, "provincia_destinatario");
    legami_->testo(editStatoDestinatario, "stato_destinatario");

    // clicked comes from the user's action and not from setChecked. The state of a loaded note can
    // thus be shown on these buttons without running SceltaDestinazione, which would rewrite the
    // destination just read.
    connect(rbUgualeIntestatario, &QRadioButton::clicked, this,
            [this] { eseguiProtetto([this] { SceltaDestinazione(false); }); });
    connect(rbDiversaIntestatario, &QRadioButton::clicked, this,
            [this] { eseguiProtetto([this] { SceltaDestinazione(true); }); });
    connect(ckAltriDestinatari, &QCheckBox::clicked, this, [this](bool v) { AltriDestinatari(v); });
    connect(editDestinatario, &QLineEdit::editingFinished, this,
            [this] { eseguiProtetto([this] { ImpostaDestinatario(editDestinatario->text()); }); });
    connect(editIndirizzoDestinazione, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || i >= indirizziDestinazione_.rowCount()) return;
        du::copiaIndirizzo(testata_, du::indirizzoDa(indirizziDestinazione_, i), "destinatario", true);
        mostraTestata();
        ImpostaDatiModificati();
    });
    new RilascioRegistro(editDestinatario, [this](const PayloadRegistro& p) { return rilascioSoggetto(p, true); });
    return gb;
}

QGroupBox* TFormDDTUscita::creaRighe(QWidget* area) {
    auto* gb = new QGroupBox("Corpo DDT", area);
    gb->setObjectName("gbCorpoDDT");
    auto* l = new QVBoxLayout(gb);
    auto* opzioni = new QHBoxLayout;
    ckRichiediOpzioniAvanzate = new QCheckBox("Richiedi Opzioni Avanzate", gb);
    ckRichiediOpzioniAvanzate->setObjectName("ckRichiediOpzioniAvanzate");
    ckMostraDatiEvasione = new QCheckBox("Mostra dati evasione Ordine", gb);
    ckMostraDatiEvasione->setObjectName("ckMostraDatiEvasione");
    opzioni->addWidget(ckRichiediOpzioniAvanzate);
    opzioni->addWidget(ckMostraDatiEvasione);
    opzioni->addStretch();
    l->addLayout(opzioni);
    auto* corpo = new QHBoxLayout;
    gridRighe = new KvaGriglia(gb, "gridRigheDDT");
    collegaGriglia(gridRighe, &righe_);
    intercettaTab(gridRighe, [this] { return tabSuUltimaRiga(); });
    std::vector<ColonnaGriglia> colonne{
        colonnaGriglia("riga", "Riga", 40),
        colonnaGriglia("stato_errore", "Stato", 40),
        colonnaGriglia("immagine_riga", "Origine", 130),
        colonnaGriglia("codice_articolo", "Codice Articolo", 120, {.modificabile = true}),
        colonnaGriglia("revisione_articolo", "Rev.", 40, {.modificabile = true}),
        colonnaGriglia("descrizione_riga", "Descrizione", 260, {.modificabile = true}),
        colonnaGriglia("quantita", "Quantità", 80, {.modificabile = true}),
        colonnaGriglia("codice_unita_misura", "U.M.", 40),
        colonnaGriglia("prezzo_listino", "Prezzo", 80, {.modificabile = true}),
        colonnaGriglia("sconto_1", "Sc1 [%]", 50, {.modificabile = true}),
        colonnaGriglia("sconto_2", "Sc2 [%]", 50, {.modificabile = true}),
        colonnaGriglia("sconto_3", "Sc3 [%]", 50, {.modificabile = true}),
        colonnaGriglia("sconto_4", "Sc4 [%]", 50, {.modificabile = true}),
        colonnaGriglia("totale", "Totale", 90),
        colonnaGriglia("magazzino_provenienza", "Magazzino Prov.", 90, {.modificabile = true}),
        colonnaGriglia("id_ordine_cliente", "Ordine Cliente", 80, {.visibile = false}),
        colonnaGriglia("ordine_cliente_numero_riga", "Rg Ord", 50, {.visibile = false}),
        colonnaGriglia("codice_articolo_ordine", "Articolo Ordine", 110, {.visibile = false}),
        colonnaGriglia("quantita_ordine", "Qta Ord", 70, {.visibile = false}),
        colonnaGriglia("id_ordine_fornitore", "Ordine Fornitore", 80, {.visibile = false}),
        colonnaGriglia("tracciabile", "Tracc", 40),
        colonnaGriglia("genera_sn", "SN", 40)};
    // These formats go by position in the list above, counting from 0: 6 is quantita and 13 is
    // totale. A column inserted before them shifts the numbers, and the sum in the grid's footer
    // would move to another column.
    colonne[6].formato.maschera = ",0.####";
    colonne[13].somma = TipoSomma::Somma;
    colonne[13].formato.maschera = "€ #,###.00";
    gridRighe->modello()->impostaColonne(ddtConTipi(std::move(colonne)));
    gridRighe->mostraPiede(true);
    // Set after impostaColonne, because the column is found by its field name in the model. The
    // delegate shows a name and an icon computed from the code in immagine_riga in place of the
    // number itself.
    gridRighe->vista()->setItemDelegateForColumn(
        gridRighe->modello()->colonnaDi("immagine_riga"),
        new DelegatoCalcolato([this](int r) { return du::nomeOrigineRiga(righe_.value(r, "immagine_riga")); },
                              [this](int r) { return du::iconaOrigineRiga(righe_.value(r, "immagine_riga")); },
                              gridRighe->vista()));
    // The columns marked modificabile, on a row not taken from a packing.
    gridRighe->modello()->impostaModificabilita([this](int riga, int) {
        // A value of 1 in immagine_riga marks a row that came from a packing; EliminaRiga refuses
        // the same rows. The bounds are tested first because at() reads the row.
        return !righeBloccate() && riga >= 0 && riga < righe_.rowCount() &&
               righe_.at(riga, "immagine_riga").asInteger() != 1;
    });
    gridRighe->modello()->impostaStileCella([this](int riga, int colonna) {
        // Points out a row that has an article but no source warehouse. A row just added, still
        // without article, is left in the normal style.
        if (gridRighe->modello()->colonna(colonna).campo == "magazzino_provenienza" &&
            righe_.at(riga, "magazzino_provenienza").asString().isEmpty() &&
            !righe_.at(riga, "codice_articolo").asString().isEmpty())
            return QStringLiteral("cxStyleRigaDataScaduta");
        return QString();
    });
    // Changes made while caricando_ is set come from this window's own code, such as the price
    // written after a change of quantity. Without the test they would enter cellaModificata again.
    connect(gridRighe->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (!caricando_) eseguiProtetto([&] { cellaModificata(riga, campo); });
    });
    connect(gridRighe->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        const int riga = gridRighe->rigaSorgente(i);
        if (gridRighe->modello()->colonna(i.column()).campo == "stato_errore")
            eseguiProtetto([this, riga] { RisolviStatoRiga(riga); });
    });
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this, [this] { AggiornaModificabilitaRighe(); });
    // The packing lists are tried first. When rilascioPacking returns true the payload counts as
    // consumed and RilascioArticoli is not called; false means it was something else, and the
    // article registry gets its turn.
    gridRighe->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) { return rilascioPacking(p) || RilascioArticoli(p); });
    corpo->addWidget(gridRighe, 1);

    navBarRighe = creaBarraRighe(
        gb, "navBarRighe", gridRighe, QString(),
        [this] {
            if (!righeBloccate()) gridRighe->impostaRigaCorrente(AggiungiRiga());
        },
        [this] { EliminaRiga(gridRighe->rigaCorrente()); });
    // Ties one of the bar's spare actions to a method that takes a row. The current row is read
    // when the action is triggered, not when it is connected, and the methods themselves discard a
    // negative row.
    const auto ausiliario = [this](int i, const QString& testo, void (TFormDDTUscita::*comando)(int)) {
        QAction* a = navBarRighe->nbiAusiliario[i];
        a->setText(testo);
        connect(a, &QAction::triggered, this,
                [this, comando] { eseguiProtetto([this, comando] { (this->*comando)(gridRighe->rigaCorrente()); }); });
        return a;
    };
    nbiEliminaLink = ausiliario(0, "Elimina Link", &TFormDDTUscita::EliminaLink);
    // Shown by ApplicaCausale when the causal is of the "Consegna parte di" kind, the one under
    // which rows are tied to orders by hand.
    nbiEliminaLink->setVisible(false);
    nbiApriRiferimento = ausiliario(1, "Apri Articolo / Ordine", &TFormDDTUscita::ApriRiferimentoRiga);
    corpo->addWidget(navBarRighe);
    l->addLayout(corpo);
    connect(ckMostraDatiEvasione, &QCheckBox::toggled, this, [this] {
        for (const char* campo : {"id_ordine_cliente", "codice_articolo_ordine", "quantita_ordine",
                                  "ordine_cliente_numero_riga"})
            mostraColonnaEvasione(campo);
    });
    return gb;
}

QGroupBox* TFormDDTUscita::creaPiede(QWidget* area) {
    auto* gb = new QGroupBox("Piè di Pagina DDT", area);
    gb->setObjectName("pnlPiede");
    auto* g = new QGridLayout(gb);
    Intestazione p{gb, g, GrigliaCampi(g)};
    const auto combo = p.fabbrica<QComboBox>();
    editVettore1 = combo("editVettore1");
    editVettore2 = combo("editVettore2");
    labelVettore1 = p.fabbrica<QLabel>()("labelVettore1");
    labelVettore2 = p.fabbrica<QLabel>()("labelVettore2");
    editPorto = combo("editPorto");
    ddtScelte(editPorto, {"-", "ASSEGNATO", "FRANCO"}, true);
    editTrasporto = combo("editTrasporto");
    ddtScelte(editTrasporto, {"-", "MITTENTE", "DESTINATARIO", "VETTORE"}, true);
    editAspettoBeni = combo("editAspettoBeni");
    editAspettoBeni->setEditable(true);
    ddtScelte(editAspettoBeni,
              {"A vista", "Bancali", "Buste", "Buste + vista", "Cartoni", "Casse", "Contenitore metallico",
               "Contenitore metallico + Pallet", "Euro pallet", "Pallet", "Scatole"},
              false);
    // This list has no blank entry, so without this line the combo would open on "A vista" as if
    // the user had chosen it.
    editAspettoBeni->setCurrentIndex(-1);
    editNumeroColli = campoTesto(gb, "editNumeroColli");
    editPeso = campoTesto(gb, "editPeso");
    editNote = p.fabbrica<QPlainTextEdit>()("editNote");
    editNote->setMaximumHeight(60);
    // The two adjustments are not bound to the header: they live in scontoTotale_ and are written
    // here by mostraScontoTotale(), so a reload of the bindings does not refresh them.
    editScontoPercentuale = campoTesto(gb, "editScontoPercentuale", true);
    editScontoValuta = campoTesto(gb, "editScontoValuta", true);
    ckInserisciDataOra = new QCheckBox("Inserisci Data e Ora", gb);
    ckInserisciDataOra->setObjectName("ckInserisciDataOra");
    editDataOra = p.fabbrica<QDateTimeEdit>()("editDataOra");
    editDataOra->setEnabled(false);
    // The number pair is the label's cell, and the field goes one column to its right. "Porto" at
    // (0, 3) has its label in column 3 and its combo in column 4, which leaves column 2 free for
    // the carriers' descriptions placed below.
    for (const auto& [etichetta, w, riga, colonna] : std::initializer_list<std::tuple<const char*, QWidget*, int, int>>{
             {"Vettore 1", editVettore1, 0, 0},
             {"Vettore 2", editVettore2, 1, 0},
             {"Porto", editPorto, 0, 3},
             {"Trasporto a cura del", editTrasporto, 1, 3},
             {"Aspetto Beni", editAspettoBeni, 2, 0},
             {"N. Colli", editNumeroColli, 2, 3},
             {"Peso", editPeso, 3, 3},
             {"%Sconto/Maggiorazione", editScontoPercentuale, 4, 0},
             {"Sconto/Maggiorazione", editScontoValuta, 4, 3}}) {
        g->addWidget(new QLabel(etichetta, gb), riga, colonna);
        g->addWidget(w, riga, colonna + 1);
    }
    g->addWidget(labelVettore1, 0, 2);
    g->addWidget(labelVettore2, 1, 2);
    g->addWidget(ckInserisciDataOra, 3, 0);
    g->addWidget(editDataOra, 3, 1);
    g->addWidget(new QLabel("Note", gb), 0, 5);
    g->addWidget(editNote, 0, 6, 4, 1);
    legami_->testo(editNumeroColli, "numero_colli");
    legami_->decimale(editPeso, "peso", "0.###");
    legami_->testoLungo(editNote, "note");
    legaCombo(editVettore1, "codice_vettore1", [this] { mostraVettore(editVettore1, labelVettore1); });
    legaCombo(editVettore2, "codice_vettore2", [this] { mostraVettore(editVettore2, labelVettore2); });
    legaCombo(editPorto, "codice_trasporto");
    legaCombo(editTrasporto, "esecuzione_trasporto");
    // Listens to the text and not to the index because the combo is editable and a typed value
    // counts too. The text is cut to 50 characters, and an empty one is stored as null.
    connect(editAspettoBeni, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!caricando_) scriviTestata("aspetto_beni", t.isEmpty() ? QVariant() : QVariant(t.left(50)));
    });
    connect(ckInserisciDataOra, &QCheckBox::toggled, editDataOra, &QWidget::setEnabled);
    return gb;
}

void TFormDDTUscita::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroDDT =
        aggiungiRegistro("Registro DDT Uscita", "dockRegistroDDT", "frameRegistroDDT", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // The subquery joins the note's rows, so a note with three rows comes out three times.
    // DISTINCT ON, a PostgreSQL clause, keeps one record for each number and id, so the list shows
    // that note once while it can still be found by the articles it contains.
    r->ImpostaCampi("DISTINCT ON (codice_bolla, id_ddt_uscita) id_ddt_uscita,codice_bolla,codice_causale,"
                    "codice_soggetto,nome_soggetto,data_bolla,anno, codice_articolo");
    // The rows and the customer orders are joined with LEFT JOIN, so a note without rows, or with
    // rows tied to no order, still appears. The join on the subject is an inner one and needs a
    // matching clienti_fornitori record.
    r->ImpostaTabella("(SELECT d.id_ddt_uscita, d.codice_bolla, d.codice_causale, d.codice_soggetto,"
                      " s.nome_soggetto, d.data_bolla, d.anno, r.codice_articolo, o.riferimento_cliente"
                      " FROM ddt_uscita d JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto"
                      " LEFT JOIN ddt_uscita_righe r ON r.id_ddt_uscita = d.id_ddt_uscita"
                      " LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente) ddt");
    r->AggiungiColonna("id_ddt_uscita", "Id DDT Uscita", true, false, 110);
    r->AggiungiColonna("codice_bolla", "Numero Bolla", false, true, 110);
    r->AggiungiColonna("nome_soggetto", "Ragione Sociale", false, true, 130);
    r->AggiungiColonna("data_bolla", "Data", false, true, 115);
    r->AggiungiFiltro("codice_bolla,codice_soggetto", "Codice Bolla o Codice Fornitore/Cliente");
    r->AggiungiFiltro("codice_soggetto", "Codice Fornitore/Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente/Fornitore");
    r->AggiungiFiltro("codice_articolo", "Articolo Contenuto in DDT");
    r->AggiungiFiltro("codice_causale", "Codice Causale");
    r->AggiungiFiltro("riferimento_cliente", "Riferimento Ordine");
    // PostgreSQL wants the ORDER BY to begin with the expressions of DISTINCT ON. Both name
    // codice_bolla and id_ddt_uscita, so a change to one has to be carried to the other.
    r->ImpostaOrdinamento("codice_bolla DESC, id_ddt_uscita");
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroSoggetti =
        aggiungiRegistro("Clienti", "dockRegistroSoggetti", "frameRegistroSoggetti", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("codice_soggetto,nome_soggetto");
    r->ImpostaTabella("clienti_fornitori");
    // A starting condition: ImpostaRegistroSoggetti replaces it with customers, suppliers or both
    // when a causal is applied.
    r->ImpostaCondizioneFissa("cliente = TRUE AND soggetto_attivo");
    r->ImpostaOrdinamento("codice_soggetto");
    r->AggiungiColonna("codice_soggetto", "Codice Soggetto", true, true, 100);
    r->AggiungiColonna("nome_soggetto", "Ragione Sociale", false, true, 200);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice soggetto o Ragione Sociale");
    r->Apri();

    r = frameRegistroArticoli = aggiungiRegistro<TFrameRegistroSpallaConFiltro>(
        "Registro Articoli", "dockRegistroArticoli", "frameRegistroArticoli", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("DISTINCT codice_articolo,descrizione_articolo,codice_unita_misura,magazzino_destinazione");
    r->ImpostaTabella("articoli JOIN classi_articolo USING (codice_classe_articolo)");
    r->ImpostaCondizioneFissa("bene_materiale=true AND id_tipo_classe_articolo in (0,2,7)");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 130);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
    r->AggiungiFiltroLookup("codice_classe_articolo", "codice_classe_articolo,nome_classe_articolo",
                            "Classe Articolo", "classi_articolo", "Classe");
    // Several articles can be dragged together; RilascioArticoli walks through the rows of the
    // payload and adds them one by one.
    r->ImpostaSelezioneMultipla(true);
    r->Apri();
    tabifyDockWidget(findChild<QDockWidget*>("dockRegistroSoggetti"), findChild<QDockWidget*>("dockRegistroArticoli"));

    // Created hidden, with a dock name that ApplicaCausale looks up to show the panel when the
    // causal calls for it. The grid pointer is filled in by this call, so the columns can be set
    // up only afterwards.
    btnAssociaOrdine = creaDockGriglia("Ordini Clienti per 'Consegna parte di'", "dockOrdiniParteDi",
                                       gridOrdiniParteDi, "gridOrdiniParteDi", &ordiniParteDi_, "Associa Ordine",
                                       Qt::RightDockWidgetArea);
    btnAssociaOrdine->setObjectName("btnAssociaOrdine");
    gridOrdiniParteDi->modello()->impostaColonne(ddtConTipi(
        {colonnaGriglia("id_ordine_cliente", "Ordine", 70), colonnaGriglia("numero_riga", "Riga", 40),
         colonnaGriglia("codice_articolo", "Articolo", 100),
         colonnaGriglia("descrizione_riga", "Descrizione", 180), colonnaGriglia("quantita", "Quantità", 70),
         colonnaGriglia("data_consegna_prevista", "Data Prevista", 90)}));
    connect(btnAssociaOrdine, &QPushButton::clicked, this, [this] {
        eseguiProtetto([this] { AssociaOrdineParteDi(gridOrdiniParteDi->rigaCorrente(), gridRighe->rigaCorrente()); });
    });
    creaPannelloTabellaLavoro();
    pannelloPacking_ = new PannelloPackingPronte(db_, this);
    gridSoggettiPacking = pannelloPacking_->grigliaSoggetti();
    gridListaPacking = pannelloPacking_->grigliaLista();
    // Also let go of by the window's destructor, while the window still answers their signals.
    collegaGriglia(gridSoggettiPacking, &pannelloPacking_->soggetti());
    collegaGriglia(gridListaPacking, &pannelloPacking_->lista());
    connect(gridSoggettiPacking, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int riga) { eseguiProtetto([this, riga] { pannelloPacking_->soggettoFocalizzato(riga); }); });
    addDockWidget(Qt::LeftDockWidgetArea, pannelloPacking_);
}

// Lines of the ready-packing lists dropped on the rows; false for any other payload.
bool TFormDDTUscita::rilascioPacking(const PayloadRegistro& payload) {
    bool lista = false;
    const std::optional<QList<int>> righe = pannelloPacking_->righeRilasciate(payload, lista);
    if (!righe) return false;
    // Returns true though nothing is added: the payload was recognised as a packing's, and false
    // would pass it on to the article handler.
    if (righeBloccate()) return true;
    eseguiProtetto([&] {
        if (lista) AggiungiPackingTrascinata(*righe);
        else AggiungiSoggettoPacking(*righe);
        CaricaRigheInCorso();
    });
    return true;
}

// A hidden side panel: a read-only grid over the row set and one button below it.
QPushButton* TFormDDTUscita::creaDockGriglia(const QString& titolo, const char* nomeDock, KvaGriglia*& griglia,
                                             const char* nomeGriglia, RowSet* righe, const QString& pulsante,
                                             Qt::DockWidgetArea area) {
    // The grid keeps the address of the row set, so the caller must pass one that lives as long as
    // the window, as the members used here do. The dock's object name matters as well, because the
    // panels are later found by it with findChild.
    auto* dock = new QDockWidget(titolo, this);
    dock->setObjectName(nomeDock);
    auto* contenuto = new QWidget(dock);
    auto* l = new QVBoxLayout(contenuto);
    griglia = new KvaGriglia(contenuto, nomeGriglia);
    collegaGriglia(griglia, righe);
    griglia->modello()->impostaSolaLettura(true);
    auto* btn = new QPushButton(pulsante, contenuto);
    l->addWidget(griglia);
    l->addWidget(btn);
    dock->setWidget(contenuto);
    addDockWidget(area, dock);
    dock->setVisible(false);
    return btn;
}

void TFormDDTUscita::creaPannelloTabellaLavoro() {
    auto* refresh = creaDockGriglia("Tabella di lavoro", "dockTabellaLavoro", gridTabellaLavoro, "gridTabellaLavoro",
                                    &tabellaLavoro_, "Refresh", Qt::BottomDockWidgetArea);
    refresh->setObjectName("btnRefreshTabellaLavoro");
    connect(refresh, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { AggiornaTabellaLavoro(); }); });
    for (const QKeySequence& tasti : {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::Key_F1)})
        connect(new QShortcut(tasti, this), &QShortcut::activated, this,
                [this] { eseguiProtetto([this] { MostraTabellaLavoro(); }); });
}

void TFormDDTUscita::MostraTabellaLavoro() {
    AggiornaTabellaLavoro();
    if (auto* d = findChild<QDockWidget*>("dockTabellaLavoro")) d->setVisible(true);
}

void TFormDDTUscita::AggiornaTabellaLavoro() {
    // Takes a fresh copy of the working table, or an empty set when the table does not exist. The
    // grid still points at the same member, so after the assignment the columns are derived anew
    // from the data and the model is refreshed.
    tabellaLavoro_ = lavoro_.esiste() ? lavoro_.elenca() : RowSet();
    gridTabellaLavoro->modello()->colonneAutomatiche();
    gridTabellaLavoro->modello()->aggiorna();
}

void TFormDDTUscita::AggiornaTabelleRiferimento() {
    // causali_ is more than the source of the combo: ApplicaCausale searches it for the properties
    // of the chosen code. The combos keep their present choice through ddtRiempi, so the method
    // can also run on a note already open.
    causali_ = du::leggiCausali(db_);
    ddtRiempi(editCausale, causali_, "codice_causale", QString());
    const RowSet vettori = listaVettori()->righe();
    for (QComboBox* c : {editVettore1, editVettore2}) ddtRiempi(c, vettori, "codice_vettore", "nome_vettore");
    ddtRiempi(editMagazzinoDestinazione, du::magazziniDestinazione(db_), "codice_magazzino", QString());
    ddtRiempi(editModalitaPagamento, listaModalitaPagamento()->righe(), "codice_modalita_pagamento",
              "descrizione_modalita_pagamento");
    ddtRiempi(editTerminiPagamento, listaTerminiPagamento()->righe(), "codice_termine_pagamento", QString());
}

// The window's size is the base's (quotaSchermo); the footer's time is that of the first showing.
void TFormDDTUscita::showEvent(QShowEvent* evento) {
    TFormDocumento::showEvent(evento);
    // Qt sends a show event again when a hidden window is reopened. The flag keeps those from
    // overwriting a date and time the user has set in the footer.
    if (!primaVolta_) return;
    primaVolta_ = false;
    editDataOra->setDateTime(ConnessionePrincipale().adesso());
}

// ---- header row --------------------------------------------------------------------------

void TFormDDTUscita::apriTestata(int id) {
    testata_ = du::leggiTestata(db_, id);
    // Row 0 must exist from here on: mostraTestata and many other methods read it without testing.
    // When nothing is found for the id, an empty row takes its place.
    if (testata_.isEmpty()) testata_.appendRow();
    mostraTestata();
}

void TFormDDTUscita::mostraTestata() {
    // Fills the widgets from the header with caricando_ set, so their handlers write nothing back.
    // The causal combo is moved with its signals held, which means the causal's effects are not
    // applied here: callers that changed the code must run ApplicaCausale() afterwards.
    caricando_ = true;
    legami_->impostaRowSet(&testata_);
    legami_->carica();
    editIntestatario->setText(testata_.at(0, "codice_soggetto").asString());
    ddtSeleziona(editCausale, testata_.value(0, "codice_causale"));
    for (const auto& [combo, colonna] : combiTestata_) ddtSeleziona(combo, testata_.value(0, colonna));
    ddtSeleziona(editAspettoBeni, testata_.value(0, "aspetto_beni"));
    mostraVettore(editVettore1, labelVettore1);
    mostraVettore(editVettore2, labelVettore2);
    caricando_ = false;
}

void TFormDDTUscita::legaCombo(QComboBox* combo, const char* colonna, const std::function<void()>& poi) {
    // The pair is recorded so that mostraTestata can show the column, while activated, which only
    // the user causes, writes it back. poi runs after the write. The column name is kept as a bare
    // pointer, so it has to be a string literal or something that outlives the window.
    combiTestata_.append({combo, colonna});
    connect(combo, &QComboBox::activated, this, [this, combo, colonna, poi] {
        scriviTestata(colonna, combo->currentData());
        if (poi) poi();
    });
}

void TFormDDTUscita::scriviTestata(const QString& campo, const QVariant& valore) {
    // Does nothing while the fields are being filled, or a display would count as a change. After
    // the write the bindings are reloaded under caricando_, so other fields bound to the header
    // show the new state, and the note is marked as changed.
    if (caricando_ || testata_.isEmpty()) return;
    testata_.setValue(0, campo, valore);
    caricando_ = true;
    legami_->carica();
    caricando_ = false;
    ImpostaDatiModificati();
}

void TFormDDTUscita::ImpostaCampoTestata(const QString& campo, const QVariant& valore) {
    // The adjustments on total are the direct sale's, held by the window only.
    if (du::ImpostaScontoTotale(scontoTotale_, campo, valore)) {
        // ImpostaScontoTotale returns true when the field was one of the adjustments on the total.
        // The value then stays in scontoTotale_ and nothing is written to the header row.
        mostraScontoTotale();
        return;
    }
    testata_.setValue(0, campo, valore);
    // The header has to be shown before ApplicaCausale runs, because that method takes the code
    // from the combo and not from the row. The field names are compared without regard to case.
    mostraTestata();
    if (campo.compare("codice_causale", Qt::CaseInsensitive) == 0) ApplicaCausale();
    else if (campo.compare("seriale_indirizzo_destinazione", Qt::CaseInsensitive) == 0) destinazionePrecompilata();
}

// The address a pre-filling window chose (an order's destination) is shown as a stored note's is;
// as another destination it stays fixed: code, "Altri Destinatari" and the address list locked.
void TFormDDTUscita::destinazionePrecompilata() {
    mostraDestinazione();
    // The decision rests on the radio button as it stands at this moment, since
    // mostraDestinazione() does not move it. With "Uguale all' Intestatario" checked the address
    // is shown but nothing is locked.
    if (!rbDiversaIntestatario->isChecked()) return;
    for (QWidget* w : std::initializer_list<QWidget*>{editDestinatario, ckAltriDestinatari, editIndirizzoDestinazione})
        w->setEnabled(false);
}

void TFormDDTUscita::BloccaCampiPrecompilati() { applicaCampiPrecompilati(true); }

void TFormDDTUscita::applicaCampiPrecompilati(bool bloccati) {
    // Freeing fields that were not locked does nothing, so disegnaNuovo and caricaDocumento can
    // call this on every opening without changing the enabled state of the causal and address
    // combos.
    if (!bloccati && !campiPrecompilatiBloccati_) return;
    campiPrecompilatiBloccati_ = bloccati;
    legami_->aggiornaBlocchi();
    for (QWidget* w : std::initializer_list<QWidget*>{editCausale, editIntestatario, editNomeIntestatario,
                                                       editIndirizzoIntestatario})
        Stili::applica(w, bloccati ? "StileControlliReadOnly" : "StileControlli");
    editCausale->setEnabled(!bloccati);
    editIndirizzoIntestatario->setEnabled(!bloccati);
    AggiornaModificabilitaRighe();
}

void TFormDDTUscita::mostraScontoTotale() {
    editScontoPercentuale->setText(formati::formattaMaschera(scontoTotale_.percentuale, "#,##0.00"));
    editScontoValuta->setText(formati::formattaMaschera(scontoTotale_.valuta, "#,##0.00"));
}

void TFormDDTUscita::mostraVettore(QComboBox* combo, QLabel* etichetta) {
    etichetta->setText(du::descrizioneVettore(db_, combo->currentData()));
}

// ---- causal ---------------------------------------------------------------------------------

void TFormDDTUscita::ApplicaCausale(const QString& codiceCausale) {
    // The combo is set first because ApplicaCausale() reads the code from it. With the signals
    // held the combo's own handler does not run, so the header is written here, and the note is
    // marked as changed when the code really differs.
    ddtSeleziona(editCausale, codiceCausale);
    if (testata_.at(0, "codice_causale").asString() != codiceCausale) {
        testata_.setValue(0, "codice_causale", codiceCausale);
        ImpostaDatiModificati();
    }
    ApplicaCausale();
}

void TFormDDTUscita::ApplicaCausale() {
    // Turns the chosen code into causale_, which the rest of the method and much of the window
    // depend on: the label and registry of the subjects, the destination warehouse, the linking to
    // orders and the packing lists. It must be assigned before the calls below, since they read
    // it.
    causale_ = du::causaleDa(causali_, editCausale->currentData().toString());
    labelDescrizioneCausale->setText(causale_.descrizione);
    // Copied to the header so that the note itself carries whether it can be invoiced, and not
    // just its causal.
    if (!testata_.isEmpty()) testata_.setValue(0, "fatturabile", causale_.fatturabile);
    const bool parteDi = causale_.consegnaParteDi;
    mostraColonnaEvasione("id_ordine_cliente");
    nbiEliminaLink->setVisible(parteDi);
    if (auto* d = findChild<QDockWidget*>("dockOrdiniParteDi")) d->setVisible(parteDi);
    // Read here with an empty subject. CaricaOrdiniParteDi reads the list again with the
    // addressee's code once one is chosen.
    ordiniParteDi_ = parteDi ? du::ordiniParteDi(db_, QString()) : RowSet();
    gridOrdiniParteDi->modello()->aggiorna();
    ImpostaFiltroIntestatari();
    ImpostaMagazzinoDestinazione();
    ImpostaRegistroSoggetti();
    if (!bloccata_) {
        findChild<QGroupBox*>("pnlTestata")->setEnabled(true);
        editIntestatario->setEnabled(true);
    }
}

// The order columns show with "Mostra dati evasione Ordine"; the order's own under "Consegna parte di" too.
void TFormDDTUscita::mostraColonnaEvasione(const QString& campo) {
    // With the box unchecked and a "Consegna parte di" causal, id_ordine_cliente is visible and
    // quantita_ordine is not. Both the checkbox and ApplicaCausale come through here, so the two
    // conditions are weighed in one place.
    const bool visibile =
        ckMostraDatiEvasione->isChecked() || (causale_.consegnaParteDi && campo == "id_ordine_cliente");
    if (const int c = gridRighe->modello()->colonnaDi(campo); c >= 0)
        gridRighe->modello()->modificaColonna(c, [visibile](ColonnaGriglia& col) { col.visibile = visibile; });
}

void TFormDDTUscita::ImpostaFiltroIntestatari() {
    const du::ImpostazioniSoggetti i = du::impostazioniSoggetti(causale_.attivoPassivo);
    labelIntestatario->setText(i.etichetta);
    // The button opens the window that suits the causal's side, and is hidden when that window's
    // class is not registered.
    btnApriIntestatario->setVisible(registroFinestre().haFinestra(i.finestra));
}

void TFormDDTUscita::ImpostaMagazzinoDestinazione() {
    // The fields are hidden and not emptied: a warehouse already written in the header stays there
    // when the causal changes to one without counterpart.
    labelMagazzinoDestinazione->setVisible(causale_.contropartita);
    editMagazzinoDestinazione->setVisible(causale_.contropartita);
    labelNomeMagazzino->setVisible(causale_.contropartita);
    mostraCaratteristicheCausale();
}

void TFormDDTUscita::mostraCaratteristicheCausale() {
    labelNomeMagazzino->setText(du::nomeMagazzino(db_, editMagazzinoDestinazione->currentData()));
}

void TFormDDTUscita::ImpostaRegistroSoggetti() {
    const du::ImpostazioniSoggetti s = du::impostazioniSoggetti(causale_.attivoPassivo);
    if (auto* d = findChild<QDockWidget*>("dockRegistroSoggetti")) d->setWindowTitle(s.titoloRegistro);
    // The conditions are fixed fragments of this code, chosen by the causal.
    if (causale_.passiva()) frameRegistroSoggetti->ImpostaCondizioneFissa("fornitore = TRUE AND soggetto_attivo");
    else if (causale_.attiva()) frameRegistroSoggetti->ImpostaCondizioneFissa("cliente = TRUE AND soggetto_attivo");
    else frameRegistroSoggetti->ImpostaCondizioneFissa("0=0 AND soggetto_attivo");
    // Reopened at once so that the list follows the causal just applied. Until then it would go on
    // offering subjects of the previous side, which could be dropped on the addressee.
    frameRegistroSoggetti->Apri();
}

void TFormDDTUscita::CaricaOrdiniParteDi() {
    if (!causale_.consegnaParteDi) return;
    // The code is taken from the field and not from the header, so the field must already show the
    // new addressee. ImpostaIntestatario sets it before calling here.
    ordiniParteDi_ = du::ordiniParteDi(db_, editIntestatario->text());
    gridOrdiniParteDi->modello()->aggiorna();
}

// ---- addressee and destination ---------------------------------------------------------------

void TFormDDTUscita::ImpostaIntestatario(const QString& codiceSoggetto) {
    // A single blank counts as no code, like an empty text: the address list is disabled and the
    // header is left as it is.
    const bool abilitato = !codiceSoggetto.isEmpty() && codiceSoggetto != " ";
    editIndirizzoIntestatario->setEnabled(abilitato && !campiPrecompilatiBloccati_);
    if (!abilitato) return;
    // The causal's side decides how the subject is read, so applying a causal after this call does
    // not correct what was read here. An unknown code clears the name and leaves the other fields
    // of the addressee as they were.
    const du::Intestatario s = du::leggiIntestatario(db_, codiceSoggetto, causale_.passiva());
    if (!s.trovato) {
        scriviTestata("nome_intestatario", QVariant());
        return;
    }
    editIntestatario->setText(s.codice);
    editAgente->setText(s.testoAgente);
    // The address list is read before the subject's address is copied: it stands on the header's last one.
    caricaIndirizziIntestatario(s.codice);
    du::applicaIntestatario(testata_, s);
    mostraTestata();
    // The destination depends on the addressee and is done again: an equal one is copied from the
    // new subject, a different one is emptied and has to be chosen anew. It comes after
    // applicaIntestatario because it works on the header's subject.
    SceltaDestinazione(rbDiversaIntestatario->isChecked());
    CaricaOrdiniParteDi();
    ImpostaDatiModificati();
}

void TFormDDTUscita::RicaricaIntestatario() { intestatarioScelto(editIntestatario->text()); }

void TFormDDTUscita::intestatarioScelto(const QString& codice) {
    ImpostaIntestatario(codice);
    CaricaPackingSoggetto(codice);
}

void TFormDDTUscita::AggiornaListePacking() {
    // A causal that is not invoiced has no ready packings to offer, so the lists are emptied.
    // Otherwise they are opened for the header's subject and the current causal.
    if (!causale_.fatturabile) pannelloPacking_->svuota();
    else pannelloPacking_->apri(testata_.at(0, "codice_soggetto").asString(), causale_.codice);
}

void TFormDDTUscita::CaricaPackingSoggetto(const QString& codiceSoggetto) {
    pannelloPacking_->apriSoggetto(codiceSoggetto);
    CaricaOrdiniParteDi();
}

const RowSet& TFormDDTUscita::SoggettiPacking() const { return pannelloPacking_->soggetti(); }
const RowSet& TFormDDTUscita::ListaPacking() const { return pannelloPacking_->lista(); }

void TFormDDTUscita::caricaIndirizziIntestatario(const QString& codice) {
    indirizziIntestatario_ = du::leggiIndirizzi(db_, codice);
    const QSignalBlocker blocco(editIndirizzoIntestatario);
    ddtIndirizzi(editIndirizzoIntestatario, indirizziIntestatario_);
    // The address is found by its street text. When it is not in the list findText gives -1, the
    // combo shows no choice, and SceltaDestinazione then passes a null serial for the destination.
    editIndirizzoIntestatario->setCurrentIndex(
        editIndirizzoIntestatario->findText(testata_.at(0, "indirizzo_intestatario").asString()));
}

void TFormDDTUscita::caricaIndirizziDestinazione(const QString& codice) {
    indirizziDestinazione_ = du::leggiIndirizzi(db_, codice);
    const QSignalBlocker blocco(editIndirizzoDestinazione);
    ddtIndirizzi(editIndirizzoDestinazione, indirizziDestinazione_);
    editIndirizzoDestinazione->setCurrentIndex(
        du::indirizzoDestinazione(indirizziDestinazione_, testata_.value(0, "seriale_indirizzo_destinazione")));
}

// The owner of the header's destination serial (the addressee without one) in the code field, with
// its addresses in the list, positioned on the serial.
void TFormDDTUscita::mostraDestinazione() {
    const QVariant seriale = testata_.value(0, "seriale_indirizzo_destinazione");
    const QString soggetto =
        seriale.isNull() ? testata_.at(0, "codice_soggetto").asString() : du::CodiceSoggettoIndirizzo(db_, seriale);
    caricaIndirizziDestinazione(soggetto);
    editDestinatario->setText(soggetto);
}

void TFormDDTUscita::SceltaDestinazione(bool diversa) {
    // Rewrites the destination as well as showing it. With an equal one the fields are copied from
    // the addressee, with the serial of the address selected there; with a different one code and
    // fields are emptied. Showing a stored note must therefore use ImpostaDestinazioneDiversa,
    // which moves the radio buttons alone.
    ImpostaDestinazioneDiversa(diversa);
    const QString codice = soggetto();
    if (!diversa) {
        caricaIndirizziDestinazione(codice);
        editDestinatario->setText(codice);
        QVariant seriale;
        if (!codice.isEmpty()) {
            const int i = editIndirizzoIntestatario->currentIndex();
            // The index can be -1 when no address is selected, and the serial then stays null. It
            // is otherwise the row of indirizziIntestatario_, because ddtIndirizzi keeps the two
            // in step.
            if (i >= 0 && i < indirizziIntestatario_.rowCount())
                seriale = indirizziIntestatario_.value(i, "seriale_indirizzi");
        }
        du::destinazioneComeIntestatario(testata_, seriale);
        editDestinatario->setEnabled(false);
        ckAltriDestinatari->setEnabled(false);
        editIndirizzoDestinazione->setEnabled(true);
    } else {
        editDestinatario->setEnabled(true);
        editIndirizzoDestinazione->setEnabled(true);
        editDestinatario->clear();
        du::svuotaDestinazione(testata_);
        ckAltriDestinatari->setEnabled(true);
    }
    mostraTestata();
    ImpostaDatiModificati();
}

void TFormDDTUscita::ImpostaDestinazioneDiversa(bool diversa) {
    // Checking one of two radio buttons in the same box unchecks the other, so both would signal;
    // the signals of both are held.
    const QSignalBlocker a(rbUgualeIntestatario), b(rbDiversaIntestatario);
    (diversa ? rbDiversaIntestatario : rbUgualeIntestatario)->setChecked(true);
}

void TFormDDTUscita::ImpostaDestinatario(const QString& codiceSoggetto) {
    editAltroDestinatario->setVisible(ckAltriDestinatari->isChecked());
    editIndirizzoDestinazione->setEnabled(!codiceSoggetto.isEmpty());
    if (codiceSoggetto.isEmpty()) {
        scriviTestata("nome_destinatario", QVariant());
        return;
    }
    editDestinatario->setText(codiceSoggetto);
    // Cut to the same 50 characters the bound field accepts, since this write does not pass
    // through the field.
    testata_.setValue(0, "nome_destinatario", du::nomeSoggetto(db_, codiceSoggetto).left(50));
    caricaIndirizziDestinazione(codiceSoggetto);
    // The subject's first address is taken as a start and the user can pick another from the list.
    // For a subject without addresses nothing is copied, and the address fields keep what they
    // held.
    if (!indirizziDestinazione_.isEmpty()) {
        du::copiaIndirizzo(testata_, du::indirizzoDa(indirizziDestinazione_, 0), "destinatario", true);
        editIndirizzoDestinazione->setCurrentIndex(0);
    }
    mostraTestata();
    ImpostaDatiModificati();
}

void TFormDDTUscita::spuntaAltriDestinatari(bool altri) {
    const QSignalBlocker b(ckAltriDestinatari);
    ckAltriDestinatari->setChecked(altri);
}

void TFormDDTUscita::AltriDestinatari(bool altri) {
    // Changes what the user can type and not what is stored. With the box checked the code is
    // disabled, the address list gives way to the free text, and name, CAP, city, province and
    // state become writable; unchecked, the reverse.
    editDestinatario->setEnabled(!altri);
    editIndirizzoDestinazione->setVisible(!altri);
    editAltroDestinatario->setVisible(altri);
    for (QLineEdit* e : {editNomeDestinatario, editCapDestinatario, editCittaDestinatario, editProvinciaDestinatario,
                         editStatoDestinatario}) {
        e->setReadOnly(!altri);
        e->setProperty("stile", altri ? "StileControlli" : "StileControlliReadOnly");
    }
}

bool TFormDDTUscita::rilascioSoggetto(const PayloadRegistro& payload, bool destinazione) {
    // Accepts rows from the subjects registry and takes the first of them. A pre-filled addressee
    // refuses the drop, while the destination still accepts it. False tells the caller that the
    // payload was not handled.
    if (payload.registro != frameRegistroSoggetti->objectName() || payload.isEmpty()) return false;
    if (!destinazione && campiPrecompilatiBloccati_) return false;
    const QString codice = payload.valore(0, "codice_soggetto").toString();
    eseguiProtetto([&] {
        if (destinazione) ImpostaDestinatario(codice);
        else intestatarioScelto(codice);
    });
    return true;
}

// ---- lifecycle -------------------------------------------------------------------------------

void TFormDDTUscita::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    // In the initial state the boxes are enabled when the registry has something to show; in the
    // other states the test is skipped. The registry pointer is checked because the state can be
    // set before the registries exist. A locked note keeps the boxes disabled in either case.
    bool abilita = Value != fgIniziale || (frameRegistroDDT && !frameRegistroDDT->GetQueryRegistro().isEmpty());
    abilitaRiquadri(abilita && !bloccata_);
    aggiornaVisibilitaAzioni();
}

void TFormDDTUscita::aggiornaVisibilitaAzioni() {
    const RegistroFinestre& r = registroFinestre();
    actSalva->setVisible(r.haServizio(ServizioSalvaDDT));
    actSalva->setEnabled(!bloccata_);
    const bool daEvadere = !testata_.isEmpty() && testata_.at(0, "da_evadere").asBoolean();
    // Delete needs the undo service, a stored note, and either a note still to be fulfilled or one
    // unlocked. After a save da_evadere is false and the note is locked, so the command disappears
    // until SbloccaDDT unlocks it.
    actElimina->setVisible(r.haServizio(ServizioAnnullaEffetti) && (daEvadere || !bloccata_) && !nuovo());
    actElimina->setEnabled(actElimina->isVisible());
    actAnnulla->setVisible(!bloccata_);
    // The opposite of "Conferma": a new note can be started while the current one is locked, so an
    // open edit is not replaced by it.
    actNuovo->setEnabled(bloccata_);
    nbiApriRiferimento->setVisible(r.haFinestra("TFormArticoli") || r.haFinestra("TFormOrdiniCliente"));
    actFatturaImmediata->setVisible(r.haFinestra(ClasseFatturaImmediata));
}

void TFormDDTUscita::primaDelNuovo() {
    PannelloAutoNascosto::Di(findChild<QDockWidget*>("dockRegistroDDT"))->Fissa(false);
}

void TFormDDTUscita::NuovoDDT() { ApriPerInserimento({du::ChiaveNuovo}); }

// What a pre-filled note fixed is freed before the next one is drawn.
void TFormDDTUscita::disegnaNuovo() {
    applicaCampiPrecompilati(false);
    idDDT_ = du::ChiaveNuovo.toInt();
    ultimaRiga_ = 0;
    testata_ = du::testataNuova(db_, ConnessionePrincipale().oggi());
    scontoTotale_ = {};
}

void TFormDDTUscita::mostraDocumento() {
    mostraTestata();
    CaricaRigheInCorso();
}

// A new note is open for editing at once, its working table emptied.
void TFormDDTUscita::mostraNuovo() {
    mostraScontoTotale();
    editAgente->clear();
    editDestinatario->clear();
    causale_ = {};
    // The order matters: the blank header must be in the combo before ApplicaCausale reads it, and
    // SceltaDestinazione follows because it works on the header's subject.
    mostraTestata();
    ApplicaCausale();
    SceltaDestinazione(false);
    spuntaAltriDestinatari(false);
    AltriDestinatari(false);
    editCausale->setEnabled(true);
    actSbloccaDDT->setVisible(false);
    ImpostaBloccata(false);
    // The working table still holds the rows of the note shown before. It is emptied before the
    // grid is rebuilt, or those rows would turn up in the new note.
    lavoro_.svuota();
    CaricaRigheInCorso();
}

void TFormDDTUscita::nuovoAperto() {
    AggiornaModificabilitaRighe();
    actFatturaImmediata->setEnabled(false);
}

void TFormDDTUscita::caricaDocumento(const QVariant& id) {
    if (id.isNull()) return;
    applicaCampiPrecompilati(false);
    idDDT_ = id.toInt();
    apriTestata(idDDT_);
    // Applied before the rows are rebuilt, because the options passed to that rebuild include the
    // causal's code and side. The combo has been set by apriTestata just above.
    ApplicaCausale();
    mostraTitolo();
    // Copies the stored rows into the working table; CaricaRigheInCorso then reads them from
    // there. Without this step the grid would show the rows of the note opened before.
    lavoro_.caricaDaDDT(idDDT_);
    CaricaRigheInCorso();
    ultimaRiga_ = du::ultimaRiga(db_, idDDT_);
    caricaIndirizziIntestatario(soggetto());
    const QVariant seriale = testata_.value(0, "seriale_indirizzo_destinazione");
    // A note without an address serial has its destination written by hand, so the free-text field
    // is shown; with a serial the list takes its place.
    editAltroDestinatario->setVisible(seriale.isNull());
    editIndirizzoDestinazione->setVisible(!seriale.isNull());
    mostraDestinazione();
    const bool diversa = du::destinazioneDiversa(testata_);
    ImpostaDestinazioneDiversa(diversa);
    spuntaAltriDestinatari(diversa);
    // A destination fixed by a pre-filled note does not stay fixed for the next one loaded.
    ckAltriDestinatari->setEnabled(diversa);
    editIndirizzoDestinazione->setEnabled(true);
    const bool daEvadere = testata_.at(0, "da_evadere").asBoolean();
    actSbloccaDDT->setVisible(!daEvadere);
    scontoTotale_ = du::scontoVenditaDiretta(db_, idDDT_);
    mostraScontoTotale();
    AggiornaListePacking();
}

void TFormDDTUscita::documentoCaricato(const QVariant&) {
    AggiornaModificabilitaRighe();
    AbilitaFatturaImmediata();
}

void TFormDDTUscita::PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int) {
    show();
    TFormDocumento::PosizionaSuRecord(Campo, Valore);
}

void TFormDDTUscita::ImpostaBloccata(bool Bloccata) {
    bloccata_ = Bloccata;
    // The lock is kept both in bloccata_ and in the header row, and the two must agree.
    if (!testata_.isEmpty()) testata_.setValue(0, "bloccata", Bloccata);
    // The registry works while the note is locked and is disabled while it is being edited, so the
    // user cannot move to another note in the middle of a change.
    if (frameRegistroDDT) frameRegistroDDT->Abilita(Bloccata);
    for (QWidget* w : std::initializer_list<QWidget*>{editVettore1, editVettore2, editPorto, editTrasporto,
                                                       editAspettoBeni, editNumeroColli, editPeso, editNote,
                                                       ckInserisciDataOra})
        w->setEnabled(!Bloccata);
    abilitaRiquadri(!Bloccata);
    legami_->impostaSolaLettura(Bloccata);
    // A new note keeps the caption set when it was opened, since mostraTitolo() would build one
    // from its number.
    if (!nuovo()) mostraTitolo();
    aggiornaVisibilitaAzioni();
    AggiornaModificabilitaRighe();
}

void TFormDDTUscita::mostraTitolo() {
    const QString numero = testata_.isEmpty() ? QString() : testata_.at(0, "codice_bolla").asString();
    setWindowTitle("DDT Uscita n°:" + numero + (bloccata_ ? " Sola Lettura" : ""));
}

void TFormDDTUscita::SbloccaDDT() {
    // The version read with the note goes along with the request. Should the call throw, the lines
    // after it do not run and the window stays locked, in step with the stored note.
    du::SbloccaDDT(db_, idDDT_, testata_.value(0, "versione"));
    ImpostaBloccata(false);
    actSbloccaDDT->setVisible(false);
    // Unlocking enables whole boxes, so the destination code is set again on its own: it can be
    // typed for a different destination that is not a free one under "Altri Destinatari".
    editDestinatario->setEnabled(rbDiversaIntestatario->isChecked() && !ckAltriDestinatari->isChecked());
}

QVariant TFormDDTUscita::scriviDocumento(const DocumentoBloccato& ddt) {
    SalvaDDT(ddt);
    // Read after the save because a new note gets its id there; before it the header holds the key
    // of a new document.
    return testata_.value(0, "id_ddt_uscita");
}

// A new note, or one numbered and never written (no version): nothing stored
// to lock. The save refuses a stored note that lost its version.
bool TFormDDTUscita::documentoNuovo() const {
    return testata_.isEmpty() || nuovo() || valori::nullo(testata_.value(0, "versione"));
}

void TFormDDTUscita::SalvaDDT(const std::function<void(const DocumentoBloccato&)>& prima) {
    du::ApriSalvataggio(db_, testata_, [&](const DocumentoBloccato& ddt) {
        // The caller's own step runs first, on the same locked document and inside the same save
        // as the note.
        prima(ddt);
        SalvaDDT(ddt);
        return testata_.value(0, "id_ddt_uscita");
    });
}

void TFormDDTUscita::SalvaDDT(const DocumentoBloccato& ddt) {
    // Looked up before anything else, so that a missing service stops the save with the header
    // untouched.
    auto salva = registroFinestre().servizio<FirmaSalvaDDT>(ServizioSalvaDDT);
    if (!salva) throw EKvaError("Il salvataggio del DDT non è ancora disponibile");
    // Text still being typed in a field is not yet in the header. It is confirmed here, before the
    // check and the save read that row.
    legami_->confermaEditorAttivo();
    auto controlla = registroFinestre().servizio<FirmaControllaDDT>(ServizioControllaDDT);
    // The check's answer is handed on to the save service as scollega. Without a check service the
    // answer is false.
    const bool scollega = controlla ? controlla(db_, testata_) : false;
    // The rolled-back save leaves the stored note as it was read.
    ddt.uow().seAnnullata([this, eraNuovo = nuovo(), versioneLetta = testata_.value(0, "versione")] {
        // Undoes in memory what the save wrote before it was rolled back. A new note whose save
        // fails after being numbered gets its new-document id and number back; a stored one gets
        // back the version it was read with, so a second attempt starts from the same point as the
        // first.
        if (eraNuovo) {
            testata_.setValue(0, "id_ddt_uscita", du::ChiaveNuovo.toInt());
            testata_.setValue(0, "codice_bolla", du::ChiaveNuovo);
        }
        testata_.setValue(0, "versione", versioneLetta);
    });
    // The question about the number is passed as a function, so the save service decides whether
    // and when to ask it. An answer other than yes returns false.
    salva(ddt, testata_, scollega, [] {
        return Dlg::MessaggioDlg(du::DomandaNumeroDDT, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
    });
}

void TFormDDTUscita::ConcludiSalvataggio() {
    // Must come first: it updates idDDT_ and bollaSalvata_, from which the caption is built, and
    // its locking writes a read-only caption that the next line replaces.
    DopoSalvataggio(testata_.value(0, "id_ddt_uscita"), false);
    setWindowTitle(didascaliaSalvato(idDDT_));
    documentoSalvato(idDDT_);
}

// The saved note is locked and shown again from the registry; the caption
// names the number it was saved with.
void TFormDDTUscita::DopoSalvataggio(const QVariant&, bool) {
    idDDT_ = testata_.at(0, "id_ddt_uscita").asInteger();
    testata_.setValue(0, "da_evadere", false);
    // Makes the saved values the ones cancelUpdates() goes back to. da_evadere is set just before
    // so that it belongs to them; set afterwards, it would count as a pending change.
    testata_.commitUpdates();
    ImpostaBloccata(true);
    actSbloccaDDT->setVisible(true);
    SetDatiModificati(false);
    ImpostaInserimento(false);
    SetStato(fgIniziale);
    // Kept apart before the registry reloads, because moving to the record can replace the header,
    // while didascaliaSalvato still has to name the number just saved.
    bollaSalvata_ = testata_.at(0, "codice_bolla").asString();
    frameRegistroDDT->RicaricaEPosiziona("id_ddt_uscita", idDDT_);
}

QString TFormDDTUscita::didascaliaSalvato(const QVariant&) const { return "DDT Uscita: " + bollaSalvata_; }

void TFormDDTUscita::documentoSalvato(const QVariant&) {
    // The cast gives null when the window has no parent or the parent does not follow delivery
    // notes, and then nobody is told.
    if (auto* proprietario = dynamic_cast<IProprietarioDDT*>(parent())) proprietario->AggiornaDopoDDT(idDDT_);
    AbilitaFatturaImmediata();
}

// "Annulla" keeps the copy: its pending changes are dropped and the note
// shown locked as it was read; nothing is read again.
void TFormDDTUscita::modificheAnnullate() {
    testata_.cancelUpdates();
    // A new note never saved leaves no header row behind: show an empty one.
    if (testata_.isEmpty()) {
        // Row 0 is read by the code below and by mostraTestata. The row is committed at once so
        // that it does not count as an unsaved change.
        testata_.appendRow();
        testata_.commitUpdates();
    }
    ImpostaBloccata(true);
    actSbloccaDDT->setVisible(true);
    // With no current row in the registry there would be nothing to match what the window shows,
    // so it is reloaded and moved to this note.
    if (frameRegistroDDT->RigaCorrente() < 0 && !testata_.isEmpty()) {
        frameRegistroDDT->RicaricaEPosiziona("id_ddt_uscita", testata_.value(0, "id_ddt_uscita"));
        frameRegistroDDT->RefreshFiltro();
    }
    if (!testata_.isEmpty()) mostraDestinazione();
    mostraTestata();
}

void TFormDDTUscita::AggiornaDati() {
    TFormDocumento::AggiornaDati();
    AggiornaTabelleRiferimento();
}

bool TFormDDTUscita::eliminazioneConfermata(const QVariant&) {
    const QString testo = "Eliminare DDT N°" + testata_.at(0, "codice_bolla").asString() + "?";
    return Dlg::MessaggioDlg(testo, Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) == Dlg::EsitoSi;
}

QVariant TFormDDTUscita::versioneLetta() const { return testata_.value(0, "versione"); }

void TFormDDTUscita::eliminaDocumento(const DocumentoBloccato& documento) {
    auto annulla = registroFinestre().servizio<FirmaAnnullaEffetti>(ServizioAnnullaEffetti);
    auto* proprietario = dynamic_cast<IProprietarioDDT*>(parent());
    // The id is kept in a member because documentoEliminato needs it after the note is gone.
    // Without an owner that knows of a direct sale, vendita is empty.
    idEliminato_ = Campo(documento.id()).asInteger();
    const std::optional<int> vendita = proprietario ? proprietario->VenditaDirettaDelDDT(idEliminato_) : std::nullopt;
    du::EliminaDDT(documento, annulla, vendita);
}

// A refused delete is told as the note's own message; the registry is
// refreshed all the same and the window stays as it was.
void TFormDDTUscita::eliminazioneRifiutata(std::exception_ptr errore) {
    try {
        // Thrown again just to read its text: an EKvaError gives its own message, other standard
        // exceptions their what(). After the message EAnnullaSilenzioso ends the operation, so
        // that the same refusal is not told twice.
        std::rethrow_exception(errore);
    } catch (const std::exception& e) {
        const auto* k = dynamic_cast<const EKvaError*>(&e);
        Dlg::MessaggioDlg(du::ErroreEliminazione + (k ? k->messaggio() : QString::fromUtf8(e.what())),
                          Dlg::TipoInformazione, Dlg::Ok);
        dopoEliminazione();
        throw EAnnullaSilenzioso();
    }
}

void TFormDDTUscita::documentoEliminato() {
    dopoEliminazione();
    if (auto* proprietario = dynamic_cast<IProprietarioDDT*>(parent()))
        proprietario->DopoEliminazioneDDT(idEliminato_);
}

void TFormDDTUscita::dopoEliminazione() {
    SetStato(fgIniziale);
    frameRegistroDDT->RefreshFiltro();
    frameRegistroDDT->Abilita(true);
}

void TFormDDTUscita::abilitaRiquadri(bool abilitati) {
    // The boxes are found by the object names given when they were built, and renaming one there
    // would silently leave it out. The rows' box is not listed: its grid turns read-only in
    // AggiornaModificabilitaRighe, so a locked note can still be scrolled.
    for (const char* nome : {"pnlTestata", "pnlPiede", "gbDestinatario"})
        if (auto* w = findChild<QGroupBox*>(nome)) w->setEnabled(abilitati);
}

QString TFormDDTUscita::soggetto() const {
    return testata_.isEmpty() ? QString() : testata_.at(0, "codice_soggetto").asString();
}

void TFormDDTUscita::closeEvent(QCloseEvent* evento) {
    // Refused before the save question: its "No" would cancel and lock the
    // note, so the refusal would never be reached.
    if (!bloccata_ && Stato() == fgInEdit) {
        Dlg::MessaggioDlg("Impossibile chiudere una DDT In Fase di Modifica\r\nSalva o Elimina la DDT",
                          Dlg::TipoErrore, Dlg::Ok);
        evento->ignore();
        return;
    }
    TFormDocumento::closeEvent(evento);
}

// ---- rows --------------------------------------------------------------------------------

du::OpzioniLista TFormDDTUscita::opzioniLista() const {
    du::OpzioniLista o;
    o.idDDT = idDDT_;
    o.causaleAttiva = causale_.attiva();
    o.soggetto = soggetto();
    o.causale = causale_.codice;
    if (MDPrincipale) {
        const QString v = MDPrincipale->LeggiConfigurazione("DDT_USCITA", "USA DESCRIZIONE ORDINE").trimmed();
        // The setting counts as on for the word "true" in upper or lower case, with blanks around
        // it removed: " True " turns it on, "1" does not. Without MDPrincipale the option keeps
        // its default.
        o.usaDescrizioneOrdine = v.compare("true", Qt::CaseInsensitive) == 0;
    }
    return o;
}

void TFormDDTUscita::CaricaRigheInCorso() {
    caricando_ = true;
    // The grid's content is replaced by what the working table holds. A change made in righe_ and
    // not yet written with registraRiga or one of the lavoro_ calls is lost here, so it has to be
    // written first.
    gridRighe->modello()->sostituisci(du::CaricaRigheInCorso(db_, opzioniLista()));
    caricando_ = false;
    AggiornaModificabilitaRighe();
    aggiornaVisibilitaAzioni();
}

void TFormDDTUscita::InserisciRigaInCorso(const QVariantMap& valori) { lavoro_.inserisci(valori); }

int TFormDDTUscita::NuovaPosizioneRiga() { return lavoro_.prossimaPosizione(); }

// Tab on the last row appends an empty row and moves onto it.
bool TFormDDTUscita::tabSuUltimaRiga() {
    // False leaves Tab to its normal movement: on a locked note, on an empty grid and on a row
    // other than the last.
    if (righeBloccate() || righe_.rowCount() == 0 || gridRighe->rigaCorrente() != righe_.rowCount() - 1)
        return false;
    gridRighe->impostaRigaCorrente(AggiungiRiga());
    return true;
}

int TFormDDTUscita::AggiungiRiga() {
    // The position is reserved in the working table first and then stored in the row. It is the
    // link between the two, by which later edits and deletions find their record. With three rows
    // in the grid the new one has index 3 and shows 4 as "riga".
    const int posizione = lavoro_.aggiungiPosizione();
    caricando_ = true;
    const int riga = righe_.appendRow();
    righe_.setValue(riga, "posizione_riga_aggiuntiva", posizione);
    righe_.setValue(riga, "riga", riga + 1);
    righe_.setValue(riga, "immagine_riga", 0);
    gridRighe->modello()->aggiorna();
    caricando_ = false;
    ImpostaDatiModificati();
    return riga;
}

void TFormDDTUscita::cellaModificata(int riga, const QString& campo) {
    if (riga < 0 || riga >= righe_.rowCount()) return;
    // The article or price functions below write other cells of the same row, which would come
    // back here as new edits. The earlier value of the flag is restored even when one of them
    // throws.
    const QScopedValueRollback<bool> caricando(caricando_, true);
    if (campo == "codice_articolo") {
        const QString articolo = righe_.at(riga, "codice_articolo").asString();
        // A newly typed article starts with quantity 1, and -1 stands for no revision given. An
        // emptied code looks up nothing, but the row is still recorded below.
        if (!articolo.isEmpty()) AggiungiArticolo(riga, articolo, -1, Decimal(1));
    } else if (campo == "quantita") {
        du::PrezzoPerQuantita(db_, righe_, riga, soggetto(), testata_.at(0, "data_bolla").asDate());
    }
    registraRiga(riga);
}

void TFormDDTUscita::registraRiga(int riga) {
    // Rows with a position above 0 have a record of their own in the working table, and it is
    // updated. For the others nothing is written and the note is not marked as changed; their
    // computed values are refreshed all the same.
    if (const int posizione = du::posizioneRiga(righe_, riga); posizione > 0) {
        const auto [valori, link] = du::valoriInCorso(righe_, riga);
        lavoro_.aggiornaPosizione(posizione, valori, link);
        ImpostaDatiModificati();
    }
    ricalcola(riga);
}

void TFormDDTUscita::ricalcola(int riga) {
    du::CalcolaRiga(db_, righe_, riga, opzioniLista());
    gridRighe->modello()->rigaCambiata(riga);
}

void TFormDDTUscita::AggiungiArticolo(int riga, const QString& articolo, int revisione, const Decimal& quantita) {
    du::ImpostaArticoloRiga(db_, righe_, riga, articolo, revisione, quantita, soggetto(), causale_.passiva(),
                            testata_.at(0, "data_bolla").asDate());
}

void TFormDDTUscita::AggiungiArticoloTrascinato(const QString& articolo) {
    // A function and not a stored answer, so it looks at the rows as they are when called: an
    // article added a moment earlier in the same drop is taken into account.
    auto presente = [&] { return du::ArticoloSenzaOrdine(righe_, articolo); };
    auto aggiungi = [&](const QString& codice, int revisione, const Decimal& quantita) {
        const int riga = AggiungiRiga();
        // Set after AggiungiRiga(), which leaves the flag false when it returns. It covers the
        // writes up to registraRiga, so they are not handled as the user's edits.
        caricando_ = true;
        righe_.setValue(riga, "quantita", QVariant::fromValue(quantita));
        AggiungiArticolo(riga, codice, revisione, quantita);
        registraRiga(riga);
        caricando_ = false;
    };
    if (ckRichiediOpzioniAvanzate->isChecked()) {
        TFormOpzioniAvanzateDragDropArticolo dialogo(this);
        // A result other than 1 skips this article; with several dropped together the caller goes
        // on to the next.
        if (dialogo.ApriPerArticolo(articolo) != 1) return;
        if (dialogo.Esploso()) {
            const RowSet& e = dialogo.PrimoLivello();
            // The first-level components are added in place of the article, with their own
            // quantity and revision, and without the test for rows already present that the single
            // article goes through. A component with a null revision is passed as -1.
            for (int r = 0; r < e.rowCount(); ++r)
                aggiungi(e.at(r, "codice_articolo").asString(),
                         e.value(r, "revisione_articolo").isNull() ? -1 : e.at(r, "revisione_articolo").asInteger(),
                         e.at(r, "quantita").asDecimal());
        } else if (!presente()) {
            bool ok = false;
            // The revision comes as text. "3" gives 3, while an empty or non-numeric text leaves
            // ok false and becomes -1, the value for no revision.
            const int rev = dialogo.Revisione().toInt(&ok);
            aggiungi(articolo, ok ? rev : -1, dialogo.Quantita());
        }
        return;
    }
    if (!presente()) aggiungi(articolo, -1, Decimal(1));
}

bool TFormDDTUscita::RilascioArticoli(const PayloadRegistro& payload) {
    if (righeBloccate() || payload.registro != frameRegistroArticoli->objectName()) return false;
    eseguiProtetto([&] {
        for (int r = 0; r < payload.righe.size(); ++r)
            AggiungiArticoloTrascinato(payload.valore(r, "codice_articolo").toString());
        CaricaRigheInCorso();
    });
    return true;
}

void TFormDDTUscita::RisolviStatoRiga(int riga) {
    if (righeBloccate() || riga < 0 || riga >= righe_.rowCount()) return;
    const QVariant stato = righe_.value(riga, "stato_errore");
    // Rows without a state, or with one of the two that ask for nothing, are left alone, so a
    // double click on them has no effect.
    if (stato.isNull() || stato.toInt() == du::StatoOk || stato.toInt() == du::SenzaStato) return;
    const QString articolo = righe_.at(riga, "codice_articolo").asString();
    const QScopedValueRollback<bool> caricando(caricando_, true);
    switch (stato.toInt()) {
    case du::ArticoloNonCorrispondente:
    case du::QuantitaSuperiore: {
        // The choices are one text divided by semicolons, and the result is the position of the
        // chosen one counted from 0. Their order is therefore part of the logic: the number is
        // passed on as it is to RisolviDifferenzaOrdine.
        const int scelta = stato.toInt() == du::ArticoloNonCorrispondente
                               ? SceltaOpzione("Articolo non Corrispondente all'Ordine",
                                               "Aggiorna Ordine con il Nuovo Articolo;"
                                               "Sostituisci l'articolo in DDT con quello in Ordine")
                               : SceltaOpzione("La Quantità è susperiore all'ordine",
                                               "Aggiorna l'Ordine con la quantità in DDT;"
                                               "Aggiorna la Quantita in DDT con quella in Ordine");
        try {
            // When it returns true the row is written to the working table; otherwise it is just
            // recalculated after the switch.
            if (du::RisolviDifferenzaOrdine(db_, righe_, riga, stato.toInt(), scelta)) registraRiga(riga);
        } catch (const EKvaError&) {
            // Refused on an order another station changed: the rows show it as it is now.
            CaricaRigheInCorso();
            throw;
        }
        break;
    }
    case du::ArticoloNonInOrdine:
        Dlg::MessaggioDlg("Non esiste nessun oridne per questo Articolo\r"
                          "L'ordine cliente verrà generato automaticamente dalla DDT",
                          Dlg::TipoInformazione, Dlg::Ok);
        return;
    case du::EsisteOrdinePerArticolo: {
        const int scelta = SceltaOpzione("Esiste un ordine per l'articolo",
                                         "Associa l'ordine Cliente all'articolo della DDT;"
                                         "Lascia l'articolo non associato e generane uno da DDT");
        // 0 is the first choice, to tie the order to the article. With another result the row
        // stays as it is.
        if (scelta != 0) return;
        const auto ordine = du::primaRigaOrdineAperta(db_, soggetto(), articolo);
        if (!ordine) return;
        // Checked before linking: an order whose payment terms do not go with the others is
        // refused with a message, and the working table is not touched.
        if (!du::PagamentiCompatibili(db_, ordine->idOrdine)) {
            Dlg::MessaggioDlg(du::ErrorePagamenti, Dlg::TipoErrore, Dlg::Ok);
            return;
        }
        // The link is made by article code and not by the position of the clicked row, so the
        // whole grid is rebuilt instead of recalculating one line.
        lavoro_.associaOrdineArticolo(articolo, ordine->idOrdine, ordine->numeroRiga);
        CaricaRigheInCorso();
        ImpostaDatiModificati();
        return;
    }
    default:
        Dlg::MessaggioDlg("errore codice " + stato.toString() + " non gestito", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // Reached by the two states that compare the row with its order; the other cases have
    // returned, one of them after rebuilding the whole grid.
    ricalcola(riga);
}

void TFormDDTUscita::EliminaRiga(int riga) {
    if (righeBloccate() || riga < 0 || riga >= righe_.rowCount()) return;
    if (righe_.at(riga, "immagine_riga").asInteger() == 1) {
        Dlg::MessaggioDlg("Impossibile eliminare articoli Provenienti da una Packing", Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    if (Dlg::MessaggioDlg("Eliminare la riga Selezionata?", Dlg::TipoConferma, Dlg::Ok | Dlg::Annulla) !=
        Dlg::EsitoOk)
        return;
    // A row with a position is deleted by it. One without is deleted by its article code, leaving
    // what came from packings, which has been refused above. The working table goes first, or the
    // row would come back at the next rebuild.
    if (const int posizione = du::posizioneRiga(righe_, riga); posizione > 0) lavoro_.eliminaPosizione(posizione);
    else lavoro_.eliminaArticoloSenzaPacking(righe_.at(riga, "codice_articolo").asString());
    caricando_ = true;
    gridRighe->modello()->eliminaRiga(riga);
    caricando_ = false;
    ImpostaDatiModificati();
}

void TFormDDTUscita::AssociaOrdineParteDi(int rigaOrdine, int riga) {
    if (!causale_.consegnaParteDi || ordiniParteDi_.isEmpty() || rigaOrdine < 0 || riga < 0 ||
        riga >= righe_.rowCount())
        return;
    collegaOrdine(riga, ordiniParteDi_.value(rigaOrdine, "id_ordine_cliente"),
                  ordiniParteDi_.value(rigaOrdine, "numero_riga"));
}

void TFormDDTUscita::EliminaLink(int riga) {
    if (!causale_.consegnaParteDi || riga < 0 || riga >= righe_.rowCount()) return;
    // Two null values clear the link through the same path that sets it, so grid and working table
    // stay equal.
    collegaOrdine(riga, QVariant(), QVariant());
}

void TFormDDTUscita::collegaOrdine(int riga, const QVariant& ordine, const QVariant& numero) {
    caricando_ = true;
    righe_.setValue(riga, "id_ordine_cliente", ordine);
    righe_.setValue(riga, "ordine_cliente_numero_riga", numero);
    caricando_ = false;
    // Kept in the working table too, so the link survives the next rebuild and reaches the save.
    if (const int posizione = du::posizioneRiga(righe_, riga); posizione > 0)
        lavoro_.impostaOrdineCliente(posizione, ordine, numero);
    gridRighe->modello()->rigaCambiata(riga);
    ImpostaDatiModificati();
}

void TFormDDTUscita::AggiornaModificabilitaRighe() {
    // Brings the widgets in line with the locks and has to be called after a change to bloccata_
    // or campiPrecompilatiBloccati_. The addressee is read-only for either reason, the destination
    // code just for the note's lock.
    gridRighe->modello()->impostaSolaLettura(righeBloccate());
    gridRighe->setProperty("stile", righeBloccate() ? "StileControlliReadOnly" : "StileControlli");
    editIntestatario->setReadOnly(bloccata_ || campiPrecompilatiBloccati_);
    editDestinatario->setReadOnly(bloccata_);
    navBarRighe->nbiAggiungi->setEnabled(!righeBloccate());
    navBarRighe->nbiElimina->setEnabled(!righeBloccate());
}

void TFormDDTUscita::apriFinestraSu(const QString& classe, const QString& campo, const QVariant& valore) {
    QWidget* w = registroFinestre().apri(classe, this, Apertura::S);
    // Windows are opened by class name, so this one needs no knowledge of them. The cast gives
    // null when nothing was opened or the window is not a TFormGestione, and then no record is
    // looked for.
    if (auto* g = qobject_cast<TFormGestione*>(w)) g->PosizionaSuRecord(campo, valore, 1);
}

void TFormDDTUscita::ApriIntestatario() {
    const QString codice = soggetto();
    if (codice.isEmpty()) return;
    apriFinestraSu(du::impostazioniSoggetti(causale_.attivoPassivo).finestra, "codice_soggetto", codice);
}

void TFormDDTUscita::ApriRiferimentoRiga(int riga) {
    if (riga < 0 || riga >= righe_.rowCount()) return;
    const QString articolo = righe_.at(riga, "codice_articolo").asString();
    // The article has precedence. The order is opened for a row without article code that carries
    // an order id; a null or 0 id opens nothing.
    if (!articolo.isEmpty()) apriFinestraSu("TFormArticoli", "codice_articolo", articolo);
    else if (ddtfIntero(righe_.value(riga, "id_ordine_cliente")) != 0)
        apriFinestraSu("TFormOrdiniCliente", "id_ordine_cliente", righe_.value(riga, "id_ordine_cliente"));
}

// ---- ready packings ---------------------------------------------------------------------

bool TFormDDTUscita::VerificaPacking(int idPacking) {
    // A note without causal takes the packing's right after: its side decides the comparison.
    const bool attiva =
        causale_.codice.isEmpty() ? packing_ddt::CausalePackingAttiva(db_, idPacking) : causale_.attiva();
    const QString errore = packing_ddt::VerificaPacking(db_, idPacking, attiva);
    if (errore.isEmpty()) return true;
    Dlg::MessaggioDlg(errore, Dlg::TipoErrore, Dlg::Ok);
    return false;
}

void TFormDDTUscita::AggiungiPacking(int idPacking) {
    // A new note has no stored id yet, so null is passed in place of the key that marks a new
    // document.
    const QVariant ddt = nuovo() ? QVariant() : QVariant(idDDT_);
    packing_ddt::AggiungiPacking(db_, lavoro_, idPacking, ddt);
    CaricaRigheInCorso();
}

// A packing already among the working rows is refused too, also after the lists were reopened.
void TFormDDTUscita::AggiungiPackingTrascinata(const QList<int>& righeLista) {
    RowSet& lista = pannelloPacking_->lista();
    for (int riga : righeLista) {
        if (riga < 0 || riga >= lista.rowCount()) continue;
        const int id = lista.at(riga, "id_packing").asInteger();
        if (lista.at(riga, "inserito").asBoolean() || packing_ddt::PackingInLavoro(db_, id)) {
            Dlg::MessaggioDlg("Attenzione packing già inserita", Dlg::TipoInformazione, Dlg::Ok);
            continue;
        }
        if (!VerificaPacking(id)) continue;
        const RowSet p = du::soggettoCausalePacking(db_, id);
        if (testata_.at(0, "codice_causale").asString().isEmpty() && !p.isEmpty())
            prendiSoggettoPacking(p.value(0, "codice_soggetto"), p.value(0, "precarico_causale"));
        if (!p.isEmpty())
            du::segnaInserito(pannelloPacking_->soggetti(), "codice_soggetto", p.value(0, "codice_soggetto"));
        // The indexes in righeLista are still good at this point: taking the packing's subject
        // goes through ImpostaIntestatario and not intestatarioScelto, which would reopen the
        // lists in the middle of the loop.
        du::segnaInserito(lista, "id_packing", id);
        pannelloPacking_->aggiorna();
        AggiungiPacking(id);
    }
}

// A packing's subject and causal become the note's.
void TFormDDTUscita::prendiSoggettoPacking(const QVariant& soggetto, const QVariant& causale) {
    // The causal goes first because ImpostaIntestatario reads the subject as customer or supplier
    // according to it.
    ImpostaCampoTestata("codice_causale", causale);
    ImpostaCampoTestata("codice_soggetto", soggetto);
    ApplicaCausale(Campo(causale).asString());
    ImpostaIntestatario(Campo(soggetto).asString());
}

void TFormDDTUscita::AggiungiSoggettoPacking(const QList<int>& righeSoggetti) {
    RowSet& pronti = pannelloPacking_->soggetti();
    RowSet& lista = pannelloPacking_->lista();
    // The choices are copied out before any is handled, because the second loop replaces the
    // content of the list they come from and the row numbers would then point at other subjects.
    QList<std::pair<QString, QString>> scelti;
    for (int riga : righeSoggetti) {
        if (riga < 0 || riga >= pronti.rowCount()) continue;
        if (pronti.at(riga, "inserito").asBoolean()) {
            Dlg::MessaggioDlg("Attenzione packing già inserite", Dlg::TipoInformazione, Dlg::Ok);
            continue;
        }
        scelti << std::pair{pronti.at(riga, "codice_soggetto").asString(),
                            pronti.at(riga, "precarico_causale").asString()};
    }
    for (const auto& [soggetto, causale] : scelti) {
        prendiSoggettoPacking(soggetto, causale);
        // Both lists are narrowed to this subject and causal and assigned in place, since the
        // grids point at the panel's own row sets. The rows are marked as inserted so that
        // dropping them again is refused.
        pronti = du::soggettiPacking(db_, soggetto, causale);
        if (!pronti.isEmpty()) pronti.setValue(0, "inserito", true);
        lista = du::listaPacking(db_, soggetto, causale);
        for (int l = 0; l < lista.rowCount(); ++l) {
            const int id = lista.at(l, "id_packing").asInteger();
            lista.setValue(l, "inserito", true);
            // A packing already among the working rows is marked like the others but not added
            // twice.
            if (!packing_ddt::PackingInLavoro(db_, id)) AggiungiPacking(id);
        }
        pannelloPacking_->aggiorna();
    }
}

// ---- immediate invoice --------------------------------------------------------------------

void TFormDDTUscita::AbilitaFatturaImmediata() {
    // The new-note test comes first, so the database is not asked about a note that has no stored
    // id.
    actFatturaImmediata->setEnabled(!nuovo() && du::FatturaImmediataAbilitata(db_, idDDT_, ConnessionePrincipale().oggi()));
}

void TFormDDTUscita::btnfatturaClick() {
    if (testata_.isEmpty() || nuovo()) return;
    const RowSet daFatturare = du::DDTDaFatturare(db_, idDDT_);
    // A single invoice carries one set of payment terms. When the notes to be invoiced differ in
    // them the user is told and the command is turned off before any window is opened.
    if (!du::TerminiPagamentoUniformi(daFatturare)) {
        Dlg::MessaggioDlg(du::MessaggioTerminiDiversi, Dlg::TipoInformazione, Dlg::Ok);
        actFatturaImmediata->setEnabled(false);
        return;
    }
    auto* fattura = dynamic_cast<IFatturaImmediata*>(registroFinestre().apri(ClasseFatturaImmediata, this, Apertura::S));
    if (!fattura) return;
    // The calls follow a fixed order: a new invoice, then its header, then a block whose number
    // the rows need, then the rows, and the conclusion last.
    fattura->NuovaFatturaImmediata();
    fattura->ImpostaTestataImmediata({testata_.at(0, "data_bolla").asDate(), testata_.at(0, "codice_soggetto").asString(),
                                      testata_.value(0, "codice_termine_pagamento"),
                                      testata_.value(0, "codice_modalita_pagamento"), scontoTotale_.percentuale,
                                      scontoTotale_.valuta, idDDT_});
    const int blocco = fattura->NuovoBloccoImmediata();
    const int focalizzata = gridRighe->rigaCorrente();
    // The order of the row the user stands on is passed along with the rows. It is 0 when there is
    // no current row or when that row has no order.
    const int ordineFocalizzato =
        focalizzata >= 0 && focalizzata < righe_.rowCount() ? ddtfIntero(righe_.value(focalizzata, "id_ordine_cliente")) : 0;
    for (const QVariantMap& linea :
         du::RigheFatturaImmediata(db_, testata_, righe_, idDDT_, blocco, ordineFocalizzato, daFatturare))
        fattura->AggiungiRigaImmediata(linea);
    fattura->ConcludiFatturaImmediata();
    // Turned off after use, so a second click does not start another invoice for the same note.
    // AbilitaFatturaImmediata decides again at the next load or save.
    actFatturaImmediata->setEnabled(false);
}
