// The invoice and the lines of TFormNoteAccredito: the invoice dropped from
// the customer's invoices, its rows dragged into the note, the note's lines
// and total, the notes already issued, and the allocation of a credit note.
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/note/TFormNoteAccredito.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace na = noteAccredito;

namespace {

// Columns are visible unless the last argument says otherwise; codice_conto uses that argument to
// follow the accounting setting.
ColonnaGriglia colonnaNota(const QString& campo, const QString& didascalia, int larghezza, bool modificabile,
                           TipoDato tipo, bool visibile = true) {
    return colonnaGriglia(campo, didascalia, larghezza,
                          {.modificabile = modificabile, .visibile = visibile, .tipo = tipo});
}

// The mask shows at least two decimals and lets a third and fourth through when the value has
// them, so 12.5 is padded to two and 0.1234 keeps all four. With somma set the column also asks
// for a footer sum, which the grids display through mostraPiede.
ColonnaGriglia colonnaImportoNota(const QString& campo, const QString& didascalia, int larghezza, bool modificabile,
                                  bool somma = false) {
    ColonnaGriglia c = colonnaNota(campo, didascalia, larghezza, modificabile, TipoDato::Decimale);
    c.formato.maschera = ",0.00##";
    if (somma) c.somma = TipoSomma::Somma;
    return c;
}

// A missing amount becomes an empty text while a real zero is still formatted with two decimals,
// so "no figure" and "zero" stay distinct on the form.
QString testoImportoRighe(const QVariant& v) {
    return v.isNull() || !v.isValid() ? QString() : formati::formattaMaschera(Campo(v).asDecimal(), "#,##0.00");
}

}  // namespace

// The build order matters: pcRighe must exist before the two grids placed in it, and the
// navigation bar needs gridNotaAccreditoAddebito. Each grid is bound to the address of a member
// row set, so the other methods change or replace the content of that member and then tell the
// grid about it.
void TFormNoteAccredito::creaRighe() {
    gridFattureVenditaRighe = new KvaGriglia(AreaGestione(), "gridFattureVenditaRighe");
    KvaRowSetModel* mf = gridFattureVenditaRighe->modello();
    mf->impostaColonne({colonnaNota("numero_riga", "N.Riga", 40, false, TipoDato::Intero),
                        colonnaNota("codice_articolo", "Cod. Articolo", 110, false, TipoDato::Testo),
                        colonnaNota("descrizione_riga", "Descrizione", 200, false, TipoDato::Testo),
                        colonnaNota("codice_unita_misura", "UM", 40, false, TipoDato::Testo),
                        colonnaNota("quantita", QString::fromUtf8("Quantità"), 70, false, TipoDato::Decimale),
                        colonnaImportoNota("prezzo_unitario", "Prezzo Unitario", 90, false),
                        colonnaNota("sconto_1", "Sc.1", 45, false, TipoDato::Decimale),
                        colonnaNota("sconto_2", "Sc.2", 45, false, TipoDato::Decimale),
                        colonnaNota("sconto_3", "Sc.3", 45, false, TipoDato::Decimale),
                        colonnaNota("sconto_4", "Sc.4", 45, false, TipoDato::Decimale),
                        colonnaNota("codice_iva", "Iva", 50, false, TipoDato::Testo),
                        colonnaImportoNota("totale_riga", "Totale Riga", 90, false, true)});
    collegaGriglia(gridFattureVenditaRighe, &righeFattura_);
    // One drag can carry several invoice rows, which is why AggiungiRigheFatturaTrascinate loops
    // over the payload.
    gridFattureVenditaRighe->impostaSelezioneMultipla(true);
    gridFattureVenditaRighe->mostraPiede(true);
    // The payload identifies a row by numero_riga alone, so the receiving method looks the row up
    // again in righeFattura_ by its number, not by its position on screen.
    gridFattureVenditaRighe->impostaTrascinamento("gridFattureVenditaRighe", {"numero_riga"});
    // The trascinato flag marks an invoice row already taken into the note; the same flag makes
    // AggiungiRigheFatturaTrascinate refuse it a second time. The bounds check comes first because
    // righeFattura_ can be replaced by a shorter set while the grid still asks about an old index.
    mf->impostaStileRiga([this](int riga) {
        const bool presa = riga < righeFattura_.rowCount() && righeFattura_.at(riga, "trascinato").asBoolean();
        return presa ? QStringLiteral("cxStyleRigaTotalmenteIngressata") : QString();
    });
    // The drop position is ignored, since a dropped invoice replaces the whole content. fatto
    // starts as false, so a protected call that does not complete reports the drop as not
    // accepted.
    gridFattureVenditaRighe->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        bool fatto = false;
        eseguiProtetto([&] { fatto = AggiungiFattureTrascinate(p); });
        return fatto;
    });

    pcRighe = new QTabWidget(AreaGestione());
    pcRighe->setObjectName("pcRighe");
    gridNotaAccreditoAddebito = new KvaGriglia(pcRighe, "gridNotaAccreditoAddebito");
    // The lookup offers the codes of listaIva_, the same list from which the cell handler below
    // takes the rate, so the chosen code and the stored rate come from one source.
    auto iva = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = listaIva_, .colonne = {{"codice_iva", "Codice"}, {"iva", "% Iva"}}});
    ColonnaGriglia codiceIva = colonnaNota("codice_iva", "Iva", 60, true, TipoDato::Testo);
    codiceIva.lookup = iva;
    std::vector<ColonnaGriglia> colonne = {
        colonnaNota("numero_riga", "N.Riga", 40, false, TipoDato::Intero),
        colonnaNota("codice_articolo", "Cod. Articolo", 110, false, TipoDato::Testo),
        colonnaNota("descrizione_riga", "Descrizione", 200, true, TipoDato::Testo),
        colonnaNota("codice_unita_misura", "UM", 40, false, TipoDato::Testo),
        colonnaNota("quantita", QString::fromUtf8("Quantità"), 70, true, TipoDato::Decimale),
        colonnaImportoNota("prezzo_unitario", "Prezzo Unitario", 90, true)};
    // The names run from sconto_1 to sconto_4 and must match the fields that the cell handler
    // reads to compose the sconto text.
    for (int s = 1; s <= 4; ++s)
        colonne.push_back(colonnaNota(QStringLiteral("sconto_%1").arg(s), QStringLiteral("Sc.%1 [%]").arg(s), 55, true,
                                      TipoDato::Decimale));
    colonne.push_back(codiceIva);
    // The column is always part of the model; only its visibility depends on ContabilitaAbilitata,
    // read once when the grid is built.
    colonne.push_back(colonnaNota("codice_conto", "Conto", 80, true, TipoDato::Testo,
                                  ModuloPrincipale::ContabilitaAbilitata));
    colonne.push_back(colonnaImportoNota("prezzo_totale", "Totale", 90, false, true));
    KvaRowSetModel* mn = gridNotaAccreditoAddebito->modello();
    mn->impostaColonne(colonne);
    collegaGriglia(gridNotaAccreditoAddebito, &righe_);
    gridNotaAccreditoAddebito->mostraPiede(true);
    gridNotaAccreditoAddebito->impostaTrascinamento("gridNotaAccreditoAddebito", {"numero_riga"});
    // This grid accepts two kinds of drop, told apart by the register name in the payload: its own
    // rows are moved to the drop position, anything else goes to the method for invoice rows,
    // which rejects a foreign register itself.
    gridNotaAccreditoAddebito->impostaGestoreRilascio([this](const PayloadRegistro& p, int riga) {
        bool fatto = false;
        eseguiProtetto([&] {
            fatto = p.registro == "gridNotaAccreditoAddebito" ? SpostaRigaTrascinata(p, riga)
                                                               : AggiungiRigheFatturaTrascinate(p);
        });
        return fatto;
    });
    // Keeps a line consistent after an edit: first the VAT rate, then the line number, the
    // amounts, the discount text and at last the note's total. The total must come last because it
    // is calculated from the lines as they stand after the edit.
    connect(mn, &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (inAggiornamento_ || riga < 0 || riga >= righe_.rowCount()) return;
        // The handler writes cells itself, and the flag stops those writes from entering it again.
        // The rollback object restores the earlier value on every way out, an exception included.
        const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
        if (campo == "codice_iva") {
            // A code that is not in the list clears the rate, so a line never keeps the percentage
            // of the code it had before.
            const int i = listaIva_->indiceDi(righe_.value(riga, "codice_iva"));
            righe_.setValue(riga, "iva", i < 0 ? QVariant() : listaIva_->righe().value(i, "iva"));
        }
        // A line without a number takes the current row count, which already includes the line
        // itself: the third line gets number 3.
        if (righe_.value(riga, "numero_riga").isNull()) righe_.setValue(riga, "numero_riga", righe_.rowCount());
        na::CalcolaRiga(righe_, riga);
        righe_.setValue(riga, "sconto", na::TestoSconti({righe_.value(riga, "sconto_1"), righe_.value(riga, "sconto_2"),
                                                         righe_.value(riga, "sconto_3"),
                                                         righe_.value(riga, "sconto_4")}));
        gridNotaAccreditoAddebito->modello()->rigaCambiata();
        CalcolaTotaleNota();
        ImpostaDatiModificati();
    });
    pcRighe->addTab(gridNotaAccreditoAddebito, "Righe Nota");

    gridNoteEmesse = new KvaGriglia(pcRighe, "gridNoteEmesse");
    gridNoteEmesse->modello()->impostaColonne(
        {colonnaNota("numero_nota_accredito_vendita", "N. Nota Accr.", 70, false, TipoDato::Intero),
         colonnaNota("numero_nota_addebito_vendita", "N. Nota Addeb.", 70, false, TipoDato::Intero),
         colonnaNota("numero_riga", "N.Riga", 40, false, TipoDato::Intero),
         colonnaNota("codice_articolo", "Cod. Articolo", 110, false, TipoDato::Testo),
         colonnaNota("quantita", QString::fromUtf8("Quantità"), 70, false, TipoDato::Decimale),
         colonnaImportoNota("prezzo_unitario", "Prezzo Unitario", 90, false),
         colonnaNota("codice_iva", "Iva", 50, false, TipoDato::Testo),
         colonnaImportoNota("totale_riga", "Totale Riga", 90, false, true)});
    gridNoteEmesse->modello()->impostaSolaLettura(true);
    collegaGriglia(gridNoteEmesse, &noteEmesse_);
    gridNoteEmesse->mostraPiede(true);
    pcRighe->addTab(gridNoteEmesse, QString::fromUtf8("Note di Variazione già esistenti"));
    // Index 1 is the second tab added above. svuotaFattura and mostraNoteEmesse use the same fixed
    // index, so a tab inserted before this one would make them hide or show the wrong page.
    pcRighe->setTabVisible(1, false);

    // Lines come only from the invoice's rows: no "Aggiungi".
    FrameNavBarGrigliaRighe = creaBarraRighe(AreaGestione(), "FrameNavBarGrigliaRighe", gridNotaAccreditoAddebito,
                                             "Note Accredito/Addebito", {}, [this] { EliminaRiga(); });
    FrameNavBarGrigliaRighe->nbiAggiungi->setVisible(false);
}

// The panel serves two moments, choosing the allocation and reading it back once saved. Both sets
// of columns are created here, and mostraStorno decides which one is seen.
void TFormNoteAccredito::creaScadenze() {
    pnlScadenze = new QWidget(AreaGestione());
    pnlScadenze->setObjectName("pnlScadenze");
    auto* l = new QVBoxLayout(pnlScadenze);
    l->setContentsMargins(0, 0, 0, 0);
    lblScadenze = new QLabel("Scegliere come stornare la Nota di Accredito", pnlScadenze);
    lblScadenze->setObjectName("lblScadenze");
    gridScadenze = new KvaGriglia(pnlScadenze, "gridScadenze");
    // Only this tick and the amount beside it can be edited; the remaining columns describe the
    // invoice and are read-only.
    ColonnaGriglia storno = colonnaNota("storno_importo", "Stornare importo", 70, true, TipoDato::Booleano);
    ColonnaGriglia importo = colonnaImportoNota("importo_da_stornare", "Importo da Stornare", 100, true, true);
    gridScadenze->modello()->impostaColonne(
        {storno, importo, colonnaNota("numero_fattura", "N.Fattura", 60, false, TipoDato::Intero),
         colonnaNota("data_fattura", "Data Fattura", 80, false, TipoDato::Data),
         colonnaNota("codice_termine_pagamento", "Termini Pagamento", 100, false, TipoDato::Testo),
         colonnaImportoNota("totale_fattura", "Totale Fattura", 90, false),
         colonnaImportoNota("importo_incassato", "Importo Incassato", 90, false),
         colonnaImportoNota("rimanenza_da_incassare", "Rimanenza da Incassare", 100, false),
         colonnaImportoNota("incassato", "Incassato", 90, false),
         colonnaImportoNota("stornato", "Stornato", 90, false)});
    collegaGriglia(gridScadenze, &allocazione_.elenco);
    gridScadenze->mostraPiede(true);
    // A change of the allocation counts as a change of the note and puts the form in editing
    // state. Updates made by the form itself and a locked note are left out, otherwise merely
    // loading values would mark the note as modified.
    connect(gridScadenze->modello(), &KvaRowSetModel::cellaModificata, this, [this](int, const QString&) {
        if (inAggiornamento_ || bloccata_) return;
        ImpostaDatiModificati();
        SetStato(fgInEdit);
    });
    l->addWidget(lblScadenze);
    l->addWidget(gridScadenze, 1);
}

// ---- the invoice ----------------------------------------------------------------------------

void TFormNoteAccredito::svuotaFattura() {
    // The key -1 stands for "no invoice": the query still delivers a row set that the grid can be
    // bound to, just as after a real load.
    righeFattura_ = na::RigheFattura(db_, -1);
    gridFattureVenditaRighe->impostaRowSet(&righeFattura_);
    noteEmesse_ = na::NoteEmesse(db_, -1);
    gridNoteEmesse->impostaRowSet(&noteEmesse_);
    pcRighe->setTabVisible(1, false);
    // The id and the totals are reset together with the grids, so later calculations cannot pick
    // up figures of the previous invoice.
    idFattura_ = QVariant();
    totaleFattura_ = QVariant();
    totaleNoteEmesse_ = Decimal();
    for (QLineEdit* e : {editNumeroFattura, editDataFattura, editTotaleFattura, editRimanenza,
                         editUltimaCreazioneFE, editProgressivoInvio})
        e->clear();
}

// Loads the dropped invoice, records its id in the note's header, then reads the notes already
// issued for it. False means the drop was refused: the note is locked, there is no header to write
// to, or the rows come from another register.
bool TFormNoteAccredito::AggiungiFattureTrascinate(const PayloadRegistro& payload) {
    if (bloccata_ || testata_.isEmpty() || payload.isEmpty() || payload.registro != "gridRegistroFatture")
        return false;
    // Only the first dragged row counts, as a note refers to one invoice; further rows in the
    // payload are ignored.
    const QVariant id = payload.valore(0, "id_fattura_vendita");
    CaricaFattura(id);
    scriviTestata("id_fattura_vendita", id);
    // This must follow CaricaFattura, which empties noteEmesse_ and its total. The current note's
    // id goes along with the invoice's id in the request.
    noteEmesse_ = na::NoteEmesse(db_, id, IdNota());
    gridNoteEmesse->impostaRowSet(&noteEmesse_);
    mostraNoteEmesse();
    ImpostaDatiModificati();
    return true;
}

// The invoice's rows, figures and remaining amount.
void TFormNoteAccredito::CaricaFattura(const QVariant& idFattura) {
    // A null id is allowed and leads to empty grids and blank fields through the key -1. An id
    // that finds no invoice ends the same way, with totaleFattura_ null.
    idFattura_ = idFattura;
    righeFattura_ = na::RigheFattura(db_, idFattura.isNull() ? QVariant(-1) : idFattura);
    gridFattureVenditaRighe->impostaRowSet(&righeFattura_);
    const RowSet fattura = fatture::LeggiTestataFattura(db_, idFattura.isNull() ? QVariant(-1) : idFattura);
    totaleFattura_ = fattura.isEmpty() ? QVariant() : fattura.value(0, "totale");
    editNumeroFattura->setText(fattura.isEmpty() ? QString() : fattura.at(0, "numero_fattura").asString());
    editDataFattura->setText(fattura.isEmpty() ? QString()
                                               : fattura.at(0, "data_fattura").asDate().toString("dd/MM/yyyy"));
    editTotaleFattura->setText(testoImportoRighe(totaleFattura_));
    // The remaining amount is asked for only when the invoice was found, so the original idFattura
    // can be passed without the -1 replacement.
    editRimanenza->setText(fattura.isEmpty() ? QString()
                                             : testoImportoRighe(na::RimanenzaDaIncassare(db_, idFattura)));
    // The issued notes of the previous invoice are dropped here but not reloaded, and the tab's
    // visibility is left alone. A caller that wants them must fill noteEmesse_ and then call
    // mostraNoteEmesse.
    noteEmesse_ = na::NoteEmesse(db_, -1);
    gridNoteEmesse->impostaRowSet(&noteEmesse_);
    totaleNoteEmesse_ = Decimal();
}

// Call this after each reload of noteEmesse_, so that the total and the tab follow the same rows;
// with no rows the tab disappears.
void TFormNoteAccredito::mostraNoteEmesse() {
    totaleNoteEmesse_ = na::TotaleNoteEmesse(noteEmesse_);
    pcRighe->setTabVisible(1, !noteEmesse_.isEmpty());
}

// ---- lines ----------------------------------------------------------------------------------

bool TFormNoteAccredito::AggiungiRigheFatturaTrascinate(const PayloadRegistro& payload) {
    if (bloccata_ || testata_.isEmpty() || payload.isEmpty() || payload.registro != "gridFattureVenditaRighe")
        return false;
    // Each dragged row is handled on its own. With rows 1, 2 and 3 dragged and 2 already taken,
    // rows 1 and 3 are added and one message is shown for row 2.
    for (int i = 0; i < payload.righe.size(); ++i) {
        const QVariant numero = payload.valore(i, "numero_riga");
        for (int r = 0; r < righeFattura_.rowCount(); ++r) {
            if (righeFattura_.value(r, "numero_riga") != numero) continue;
            if (righeFattura_.at(r, "trascinato").asBoolean()) {
                Dlg::MessaggioDlg(na::ErroreRigaGiaTrascinata, Dlg::TipoInformazione, Dlg::Ok);
                // This leaves only the inner search, so the remaining dragged rows are still
                // processed.
                break;
            }
            // The new line is written field by field into righe_; the flag keeps the edit handler
            // from treating that as typing by the user.
            const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
            na::AggiungiRigaFattura(righeFattura_, r, righe_);
        }
    }
    // Both grids need telling: the note has new lines, and the invoice's rows must be drawn again
    // because their style depends on trascinato.
    gridNotaAccreditoAddebito->modello()->aggiorna();
    gridFattureVenditaRighe->modello()->rigaCambiata();
    CalcolaTotaleNota();
    ImpostaDatiModificati();
    return true;
}

// The payload gives a line number while destinazione is a row index, so the source index must be
// searched first. A line removed in the meantime is not found and the drop is refused.
bool TFormNoteAccredito::SpostaRigaTrascinata(const PayloadRegistro& payload, int destinazione) {
    if (bloccata_ || payload.isEmpty() || destinazione < 0) return false;
    const int numero = payload.valore(0, "numero_riga").toInt();
    int da = -1;
    for (int r = 0; r < righe_.rowCount(); ++r)
        if (righe_.at(r, "numero_riga").asInteger() == numero) da = r;
    if (da < 0) return false;
    na::SpostaRiga(righe_, da, destinazione);
    gridNotaAccreditoAddebito->modello()->aggiorna();
    ImpostaDatiModificati();
    return true;
}

// Nothing is touched until the user confirms.
void TFormNoteAccredito::EliminaRiga() {
    const int riga = gridNotaAccreditoAddebito->rigaCorrente();
    if (bloccata_ || riga < 0 || riga >= righe_.rowCount()) return;
    if (Dlg::MessaggioDlg("Eliminare la riga selezionata?", Dlg::TipoInformazione, Dlg::Ok | Dlg::Annulla) !=
        Dlg::EsitoOk)
        return;
    // The invoice's rows are passed along because they carry the trascinato mark, and their grid
    // is redrawn afterwards for the same reason.
    na::EliminaRiga(righe_, riga, righeFattura_);
    gridNotaAccreditoAddebito->modello()->aggiorna();
    gridFattureVenditaRighe->modello()->rigaCambiata();
    CalcolaTotaleNota();
    ImpostaDatiModificati();
}

// The taxable total is updated even without a header; the note's total needs one to be written to.
// Call it after a change to the lines.
void TFormNoteAccredito::CalcolaTotaleNota() {
    totaleImponibile_ = na::TotaleImponibile(righe_);
    if (testata_.isEmpty()) return;
    const QVariant totale = QVariant::fromValue(na::TotaleNota(righe_, clienteEsente_));
    // Writing only a different value avoids touching the header when a recalculation gives the
    // same total.
    if (testata_.value(0, "totale_nota_accredito") != totale) scriviTestata("totale_nota_accredito", totale);
    // Callers may already hold this flag; the rollback then puts it back to true, not to false, so
    // their own protection lasts until they finish.
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    editTotaleNota->setText(testoImportoRighe(totale));
}

// ---- allocation -----------------------------------------------------------------------------

void TFormNoteAccredito::ConfermaNota() {
    if (!ModuloPrincipale::ContabilitaAbilitata || testata_.isEmpty() || bloccata_) return;
    // Both answers are cleared first, so when no question is needed neither of them remains set
    // from an earlier confirmation.
    allocazione_.creditoDisponibile = false;
    allocazione_.creditoDaRestituire = false;
    // The open invoices are read again at each confirmation, and the question below is decided on
    // this fresh list and the current total.
    allocazione_.elenco = na::FattureAperte(db_, testata_.at(0, "codice_soggetto").asString());
    gridScadenze->impostaRowSet(&allocazione_.elenco);
    const na::Domanda domanda = na::DomandaConferma(allocazione_.elenco, na::TotaleNota(righe_, clienteEsente_));
    if (domanda != na::Domanda::Nessuna) {
        const QString testo =
            domanda == na::Domanda::FatturaSaldata ? na::DomandaFatturaSaldata : na::DomandaRimanenzaInsufficiente;
        const bool ok = Dlg::MessaggioDlg(testo, Dlg::TipoInformazione, Dlg::Ok | Dlg::Annulla) == Dlg::EsitoOk;
        // Cancel is an answer here, not a way out: OK keeps the amount as available credit, Cancel
        // marks it as credit to give back, and in both cases the note goes on to be confirmed.
        // Exactly one of the two flags is then true.
        allocazione_.creditoDisponibile = ok;
        allocazione_.creditoDaRestituire = !ok;
    }
    mostraStorno(false);
    allocazione_.confermata = true;
    bConfermaNota->setEnabled(false);
}

// With salvato false the two input columns are shown and the two result columns hidden; with true
// it is the reverse. Columns are found by field name, so their order in creaScadenze can change
// freely.
void TFormNoteAccredito::mostraStorno(bool salvato) {
    KvaRowSetModel* m = gridScadenze->modello();
    for (const char* c : {"storno_importo", "importo_da_stornare"})
        gridScadenze->vista()->setColumnHidden(m->colonnaDi(c), salvato);
    for (const char* c : {"incassato", "stornato"}) gridScadenze->vista()->setColumnHidden(m->colonnaDi(c), !salvato);
    lblScadenze->setText(salvato ? "Riepilogo Storno della Nota di Credito"
                                 : "Scegliere come stornare la Nota di Accredito");
    pnlScadenze->setFixedHeight(141);
    pnlScadenze->show();
}

// The height goes to zero as well as the panel being hidden; mostraStorno restores both.
void TFormNoteAccredito::nascondiStorno() {
    pnlScadenze->setFixedHeight(0);
    pnlScadenze->hide();
}
