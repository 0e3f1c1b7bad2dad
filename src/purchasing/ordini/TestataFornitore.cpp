/*
 * Builds the widgets, side registries and grid columns that supplier document windows share, and
 * moves data between them and the window's `testata` row set. The creating functions make widgets
 * under a Qt parent and hand back pointers. The slots for transport, notes and contact write an
 * edit into row 0 and then call `modificato`. Showing data must not count as an edit, so the
 * filling code blocks signals or raises a flag that the slots test. Those slots hold `testata` by
 * reference, so it must outlive the object given as their connection context.
 */
#include "purchasing/ordini/TestataFornitore.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLineEdit>
#include <QDockWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTextEdit>

namespace testata_fornitore {

// The combos made by `pannello.lista` are given their column there. Transport and notes are not,
// so the two slots below carry their edits into the header.
Condizioni creaCondizioni(const TFormDocumento::PannelloCondizioni& pannello, const Liste& liste, RowSet& testata,
                          std::function<bool()> caricando, std::function<void()> modificato) {
    Condizioni c;
    c.termini = pannello.lista("editTerminiPagamento", "Termini Pagamento", "termini_pagamento", liste.termini);
    c.modalita = pannello.lista("editModalitaPagamento", "Modalità", "modalita_pagamento", liste.modalita);
    c.trasporto = new QComboBox(pannello.corpo);
    c.trasporto->setObjectName("editEsecuzioneTrasporto");
    c.trasporto->addItems({"", "Incluso", "Escluso"});
    pannello.modulo->addRow("Trasporto ", c.trasporto);
    c.corriere = pannello.lista("editCorriere", "Corriere", "codice_vettore", liste.vettori);
    c.note = new QTextEdit(pannello.corpo);
    c.note->setObjectName("memoNote");
    c.note->setMaximumHeight(60);
    pannello.modulo->addRow("Note", c.note);

    // Copied to a local because `c` no longer exists when the slot runs.
    QComboBox* trasporto = c.trasporto;
    // `activated` comes from a choice by the user, not from an index set by code, so this slot
    // needs no `caricando` test.
    QObject::connect(trasporto, &QComboBox::activated, pannello.corpo, [&testata, trasporto, modificato] {
        if (testata.isEmpty()) return;
        const QString t = trasporto->currentText();
        // The blank first entry is stored as NULL, not as an empty text.
        testata.setValue(0, "esecuzione_trasporto", t.isEmpty() ? QVariant() : QVariant(t));
        modificato();
    });
    QTextEdit* note = c.note;
    QObject::connect(note, &QTextEdit::textChanged, pannello.corpo, [&testata, note, caricando, modificato] {
        // QTextEdit sends textChanged for text set by code too; without the `caricando` test,
        // showing a header would mark it as modified.
        if (testata.isEmpty() || caricando()) return;
        // Emptiness is judged on the plain text, since toHtml gives markup even for an empty
        // document. Notes made of spaces and line breaks alone become NULL.
        const bool vuoto = note->toPlainText().trimmed().isEmpty();
        testata.setValue(0, "note", vuoto ? QVariant() : QVariant(note->toHtml()));
        modificato();
    });
    return c;
}

RowSet mostraReferenti(Connection& db, const QString& fornitore, const RowSet& testata, QComboBox* combo,
                       bool& caricando) {
    // With no supplier the query is skipped and the empty set just clears the combo. The pattern
    // drops a leading mailto: from the email, in upper or lower case.
    const RowSet referenti =
        fornitore.isEmpty()
            ? RowSet()
            : db.query("SELECT contatto, telefono, fax,"
                       " regexp_replace(email, '^mailto:', '', 'i') AS email, contatto_x_invio_fatture"
                       " FROM clienti_fornitori_contatti WHERE codice_soggetto = :codice ORDER BY contatto",
                       {{"codice", fornitore}});
    // Clearing, adding the first item and setting the text can all emit currentTextChanged. The
    // guard restores the earlier value of `caricando` on leaving, after an exception too.
    const QScopedValueRollback riempendo(caricando, true);
    combo->clear();
    for (int i = 0; i < referenti.rowCount(); ++i) combo->addItem(referenti.at(i, "contatto").asString());
    // An editable combo shows the header's contact even when the supplier's list lacks it; a
    // non-editable one takes only a text that matches an item.
    combo->setCurrentText(testata.isEmpty() ? QString() : testata.at(0, "referente_fornitore").asString());
    return referenti;
}

QString telefonoReferente(const RowSet& referenti, const QString& nome) {
    QString t;
    // The match is exact and the loop runs to the end, so of two contacts with the same name the
    // later row gives the telephone.
    for (int i = 0; i < referenti.rowCount() && !nome.isEmpty(); ++i)
        if (referenti.at(i, "contatto").asString() == nome) t = referenti.at(i, "telefono").asString();
    return t;
}

// The telephone is refreshed here because the slot of collega returns early while the combo is
// being filled. `righe` must be assigned first, as the number is looked up in it.
void Referenti::mostra(Connection& db, const QString& fornitore, const RowSet& testata) {
    righe = mostraReferenti(db, fornitore, testata, combo, caricando);
    mostraTelefono();
}

void Referenti::mostraTelefono() { telefono->setText(telefonoReferente(righe, combo->currentText())); }

// The slot keeps `this`, so the Referenti must stay at its address while `contesto` is alive. A
// typed name that matches no contact is still stored; it only blanks the telephone.
void Referenti::collega(QObject* contesto, RowSet& testata, std::function<bool()> mostrando,
                        std::function<void()> modificato) {
    QObject::connect(combo, &QComboBox::currentTextChanged, contesto,
                     [this, &testata, mostrando, modificato](const QString& testo) {
                         if (testata.isEmpty() || mostrando() || caricando) return;
                         testata.setValue(0, "referente_fornitore", testo.isEmpty() ? QVariant() : QVariant(testo));
                         mostraTelefono();
                         modificato();
                     });
}

// The widgets belong to `box` but are neither laid out nor bound here: posaCampiApertura must
// follow.
CampiApertura creaCampiApertura(QGroupBox* box, const char* nomeId, const char* nomeData) {
    CampiApertura c;
    c.id = new QLineEdit(box);
    c.id->setObjectName(nomeId);
    c.id->setReadOnly(true);
    c.data = new KvaEditData(box);
    c.data->setObjectName(nomeData);
    c.relatore = new QComboBox(box);
    c.relatore->setObjectName("editRelatore");
    c.codiceFornitore = new QLineEdit(box);
    c.codiceFornitore->setObjectName("editCodiceFornitore");
    return c;
}

// What `campi.posa` returns goes straight into the binding, so a field is laid before it is bound,
// and the order of the statements is the order of laying.
void posaCampiApertura(const CampiApertura& c, GrigliaCampi& campi, LegameCampi& legami,
                       const std::shared_ptr<ListaLookup>& utenti, const char* colonnaId, const QString& etichettaId,
                       const char* colonnaData, const char* colonnaRelatore, QWidget* ragSociale) {
    legami.testo(c.id, colonnaId, campi.posa(etichettaId, c.id));
    legami.data(c.data, colonnaData, campi.posa("Data", c.data));
    legami.lookup(c.relatore, colonnaRelatore, utenti, campi.posa("Relatore", c.relatore));
    legami.testo(c.codiceFornitore, "codice_soggetto", campi.posa("Cod. Fornitore", c.codiceFornitore))
        .larghezzaCaratteri(12);
    campi.posa("Rag. Sociale", ragSociale);
}

void collegaCodiceFornitore(QLineEdit* codice, QObject* contesto, std::function<bool()> ammesso,
                            std::function<void(const QString&)> imposta) {
    // editingFinished comes on Enter or on leaving the field, not at each key, so `imposta`
    // receives a whole code. Clearing the field does not remove the supplier.
    QObject::connect(codice, &QLineEdit::editingFinished, contesto, [codice, ammesso, imposta] {
        const QString testo = codice->text().trimmed();
        if (testo.isEmpty() || !ammesso()) return;
        imposta(testo);
    });
}

void mostraRagioneSociale(QComboBox* ragSociale, const RowSet& testata) {
    // A code that is not in the combo gives index -1, which leaves nothing selected.
    const QSignalBlocker blocco(ragSociale);
    ragSociale->setCurrentIndex(
        ragSociale->findData(testata.isEmpty() ? QString() : testata.at(0, "codice_soggetto").asString()));
}

// The origin is told by object name, so the registry must bear the name its payload carries.
// Emptiness is tested before the index is formed: three rows give index 2, none would give -1.
// Callers must tell nullopt, a drop to ignore, from an empty code.
std::optional<QString> fornitoreRilasciato(const PayloadRegistro& payload, const QObject* registro) {
    if (payload.registro != registro->objectName() || payload.isEmpty()) return std::nullopt;
    return Campo(payload.valore(payload.righe.size() - 1, "codice_soggetto")).asString();
}

BarraTipologia creaBarraTipologia(QWidget* parent, const QString& avvisoRitardi) {
    BarraTipologia b;
    b.barra = new QWidget(parent);
    auto* h = new QHBoxLayout(b.barra);
    h->setContentsMargins(2, 2, 2, 2);
    b.tipologia = new QComboBox(b.barra);
    b.tipologia->setObjectName("editTipologia");
    // An entry's position is the index that applicaTipologia takes, so the order of the names
    // matters.
    b.tipologia->addItems(ordini_fornitore::nomiTipologie());
    b.allarme = new QLabel("⚠", b.barra);
    b.allarme->setObjectName("ImageAlarm");
    b.allarme->setToolTip(avvisoRitardi);
    h->addWidget(new QLabel("Tipologia", b.barra));
    h->addWidget(b.tipologia, 1);
    h->addWidget(b.allarme);
    return b;
}

// A registry receives its definition through Applica before Apri opens it; keep that order when
// adding one.
RegistriLaterali creaRegistriLaterali(TFormGestione& finestra, const FrammentoSql& condizioneArticoli,
                                      bool soloFornitoriAttivi) {
    RegistriLaterali r;
    r.articoliFornitore = finestra.aggiungiRegistro("Articoli Fornitore", "dockArticoliFornitore",
                                                    "FrameRegistroSpallaArticoliFornitore", Qt::RightDockWidgetArea);
    r.articoliFornitore->Applica(ordini_fornitore::registroArticoliFornitore(condizioneArticoli));
    r.articoliFornitore->Apri();
    r.articoli = finestra.aggiungiRegistro<TFrameRegistroSpallaConFiltro>(
        "Registro Articoli", "dockRegistroArticoli", "FrameRegistroSpallaArticoli", Qt::RightDockWidgetArea);
    r.articoli->Applica(ordini_fornitore::registroArticoliAcquisto());
    r.articoli->Apri();
    r.fornitori = finestra.aggiungiRegistro("Registro Fornitori", "dockRegistroFornitori",
                                            "FrameRegistroSpallaFornitori", Qt::RightDockWidgetArea);
    r.fornitori->Applica(ordini_fornitore::registroFornitori(soloFornitoriAttivi));
    r.fornitori->Apri();
    // The docks are found by the object names passed above, so a name must be changed in both
    // places or findChild gives null. Both calls below start from the same dock, which puts the
    // three in one tab group.
    r.dockArticoli = finestra.findChild<QDockWidget*>("dockRegistroArticoli");
    finestra.tabifyDockWidget(r.dockArticoli, finestra.findChild<QDockWidget*>("dockArticoliFornitore"));
    finestra.tabifyDockWidget(r.dockArticoli, finestra.findChild<QDockWidget*>("dockRegistroFornitori"));
    return r;
}

// The result carries pointers as given, so what they point to must outlive its use. The designated
// initialisers must follow the order in which Documento declares its members.
TFormDocumento::Documento documento(const TipoDocumento* tipo, RowSet* testata, const QString& titolo,
                                    const QString& titoloNuovo, QWidget* campoNuovo) {
    return {.tipo = tipo,
            .testata = testata,
            .titolo = titolo,
            .titoloNuovo = titoloNuovo,
            .titoloSalvato = titoloNuovo + ": ",
            .campoNuovo = campoNuovo,
            .quotaSchermo = 0.9};
}

void impostaRegistroDocumenti(TFrameRegistroSpalla* r, const QString& colonnaChiave, const QString& didascaliaChiave,
                              const QString& colonnaData, const QString& didascaliaNome) {
    r->Inizializza(true);
    // The column name becomes SQL text, hence its passage through `identificatore`. The highest
    // keys come first.
    r->ImpostaOrdinamento(FrammentoSql::identificatore(colonnaChiave) + " DESC");
    r->AggiungiColonna(colonnaChiave, didascaliaChiave, true, true, 110);
    r->AggiungiColonna(colonnaData, "Data", false, true, 100);
    r->AggiungiColonna("nome_soggetto", didascaliaNome, false, true, 200);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Fornitore");
    r->AggiungiFiltro("codice_soggetto", "Codice Fornitore");
    r->AggiungiFiltro("nome_soggetto", "Nome Fornitore");
}

TFrameAllegati* creaAllegati(TFormGestione& finestra, const QString& tabella, const QString& chiave,
                             const QString& titolo, QDockWidget* accanto) {
    auto* allegati = new TFrameAllegati(&finestra);
    allegati->setObjectName("FrameAllegati1");
    allegati->Inizializza(tabella, chiave);
    auto* dock = new QDockWidget(titolo, &finestra);
    // QMainWindow saves and restores docks by object name, so this one must stay unique within the
    // window.
    dock->setObjectName("dockAllegati");
    // The dock takes ownership of the frame. `accanto` must already be docked in the window for
    // the tabbing to work.
    dock->setWidget(allegati);
    finestra.addDockWidget(Qt::BottomDockWidgetArea, dock);
    finestra.tabifyDockWidget(accanto, dock);
    return allegati;
}

// When the combo already stands on `indice`, as after a choice in the bar, it is left alone;
// otherwise it is moved with its signals blocked, so that the move does not start another run.
// `dati` and `filtroRighe` are the caller's objects, changed in place.
void applicaTipologia(int indice, QComboBox* tipologia, DatiOrdineFornitore& dati, FrammentoSql& filtroRighe,
                      QGroupBox* pannelloRighe, TFrameRegistroSpalla* registro, bool contoLavoro) {
    if (tipologia->currentIndex() != indice) {
        const QSignalBlocker blocco(tipologia);
        tipologia->setCurrentIndex(indice);
    }
    dati.tipologia = indice;
    filtroRighe = ordini_fornitore::righeMostrate(indice);
    pannelloRighe->setTitle(ordini_fornitore::didascaliaPannelloRighe(indice));
    registro->ImpostaCondizioneFissa(ordini_fornitore::condizioneRegistro(indice, contoLavoro));
}

int nuovaRigaOrdine(DatiOrdineFornitore& dati, const QDateTime& adesso) {
    try {
        return righe_ordine_fornitore::nuovaRiga(dati, adesso);
    } catch (const EKvaValidation& e) {
        // Only a validation refusal becomes a message; other exceptions go on to the caller, who
        // must also test for -1 before using the result as a row.
        KvaMessageDialog::MessaggioDlg(e.messaggio(), KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
        return -1;
    }
}

QString rifiutoEliminaRiga(const RowSet& righe, int r) {
    return righe_ordine_fornitore::rigaEliminabile(righe, r) ? QString() : righe_ordine_fornitore::MessaggioEliminaRiga;
}

ColonnaGriglia colonnaArticolo(const std::shared_ptr<ListaLookup>& articoli, const QString& didascaliaDescrizione) {
    return {.campo = "codice_articolo", .didascalia = "Codice Articolo", .larghezza = 110,
            .lookup = std::make_shared<LookupGriglia>(LookupGriglia{
                .lista = articoli,
                .colonne = {{"codice_articolo", "Codice Articolo"}, {"descrizione_articolo", didascaliaDescrizione}}})};
}

// The brand list is a function of the row because it differs from line to line. With `visibili`
// false both columns are still returned, merely hidden.
std::pair<ColonnaGriglia, ColonnaGriglia> colonneMarca(bool visibili,
                                                       std::function<std::shared_ptr<ListaLookup>(int)> marche) {
    return {{.campo = "codice_marca", .didascalia = "Marca", .visibile = visibili, .larghezza = 60,
             .lookup = std::make_shared<LookupGriglia>(LookupGriglia{
                 .listaDellaRiga = std::move(marche),
                 .colonne = {{"codice_marca", "Codice Marca"},
                             {"nome_marca", "Nome Marca"},
                             {"codice_costruttore", "Codice Costruttore"}}})},
            {.campo = "nome_marca", .didascalia = "Nome Marca", .modificabile = false, .visibile = visibili,
             .larghezza = 90}};
}

void mostraTotaleRiga(KvaGriglia* griglia, const QString& colonna, std::function<Decimal(int)> totale) {
    auto* vista = griglia->vista();
    // A view does not own its delegates, so `vista` is made the parent that deletes this one. The
    // column's position is looked up once, here, so the grid must already have its columns. The
    // total is computed for display and not written to the model.
    vista->setItemDelegateForColumn(griglia->modello()->colonnaDi(colonna), new DelegatoCalcolato([totale](int r) {
        return formati::formattaMaschera(totale(r), "€ #,##0.00##;-€ #,##0.00##");
    }, vista));
}

// Deletes nothing itself: true tells the caller to go on. The fulfilled lines are checked first,
// so the question is not put for an order that would be refused.
bool eliminazioneOrdineConfermata(Connection& db, const QVariant& id, int pulsanti) {
    namespace Dlg = KvaMessageDialog;
    if (ordini_fornitore::haRigheEvase(db, id)) {
        Dlg::MessaggioDlg(ordini_fornitore::MessaggioOrdineEvaso, Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    // Any answer but yes gives false, whichever buttons `pulsanti` offers.
    return Dlg::MessaggioDlg(ordini_fornitore::DomandaElimina, Dlg::TipoConferma, pulsanti) == Dlg::EsitoSi;
}

}  // namespace testata_fornitore
