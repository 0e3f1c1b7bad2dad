// The lines of TFormVenditaDiretta: typed, dropped from the articles, orders
// and picks registries, priced from the header's list, and the totals.
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "shipping/vendita/TFormVenditaDiretta.h"
#include "stock/banco/DocumentoBanco.h"
#include "stock/banco/FinestraBanco.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace Dlg = KvaMessageDialog;
namespace banco = documento_banco;
namespace vd = vendita_diretta;

namespace {

// Names the button column both in the column list and in comandiRigheDigitate, so the two uses
// must stay the same.
const QString VenditaCampoApri = QStringLiteral("apri");

ColonnaGriglia colonnaVendita(const QString& campo, const QString& didascalia, int larghezza, bool modificabile,
                              TipoDato tipo, bool visibile = true) {
    return colonnaGriglia(campo, didascalia, larghezza,
                          {.modificabile = modificabile, .visibile = visibile, .tipo = tipo});
}

// Price, taxable and cost columns in the data module's decimals and display mask.
ColonnaGriglia colonnaImportoVendita(const QString& campo, const QString& didascalia, int larghezza,
                                     bool modificabile) {
    ColonnaGriglia c = colonnaVendita(campo, didascalia, larghezza, modificabile, TipoDato::Decimale);
    // Without the data module the column keeps its default number format instead of following a
    // null pointer.
    if (MDPrincipale) {
        c.formato.decimali = MDPrincipale->NDecimali;
        c.formato.maschera = MDPrincipale->FormatoDisplay;
    }
    return c;
}

// fromValue keeps the number as a Decimal inside the QVariant, with no passage through a
// floating-point type.
QVariant rigaDecimale(const Decimal& d) { return QVariant::fromValue(d); }

}  // namespace

// Needs articoli_, listaIva_ and magazzini_ set beforehand, because the look-ups take those
// pointers as they are at this moment. Columns are defined first, then the row set is attached,
// and the handlers for drops and edits come last.
void TFormVenditaDiretta::creaRighe() {
    gridRigheVenditaDiretta = new KvaGriglia(AreaGestione(), "gridRigheVenditaDiretta");
    auto articolo = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = articoli_,
                      .colonne = {{"codice_articolo", "Codice"},
                                  {"descrizione_articolo", "Descrizione"},
                                  {"codice_unita_misura", "UM"},
                                  {"codice_iva", "%Iva"},
                                  {"nome_classe_articolo", "Classe"}}});
    auto revisione = revisioni_.lookup("Rev");
    auto iva = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = listaIva_, .colonne = {{"codice_iva", "Codice"}, {"iva", "% Iva"}}});
    auto magazzino = std::make_shared<LookupGriglia>(LookupGriglia{.lista = magazzini_});

    ColonnaGriglia codice = colonnaVendita("codice_articolo", "Cod. Articolo", 120, true, TipoDato::Testo);
    codice.lookup = articolo;
    ColonnaGriglia rev = colonnaVendita("revisione_articolo", "Rev", 45, true, TipoDato::Intero);
    rev.lookup = revisione;
    ColonnaGriglia quantita = colonnaVendita("quantita", QString::fromUtf8("Quantità"), 80, true, TipoDato::Decimale);
    quantita.formato.maschera = ",0.####";
    // The line totals cannot be edited because vd::calcolaRiga computes them from the other
    // fields; the footer shows their sum.
    ColonnaGriglia imponibile = colonnaImportoVendita("totale_imponibile_riga", "Totale Imponibile", 100, false);
    imponibile.somma = TipoSomma::Somma;
    imponibile.mascheraPiede = QString::fromUtf8("€ #,###.00");
    ColonnaGriglia codiceIva = colonnaVendita("codice_iva", "Iva", 60, true, TipoDato::Testo);
    codiceIva.lookup = iva;
    ColonnaGriglia totale = colonnaVendita("totale_riga", "Totale Riga", 100, false, TipoDato::Decimale);
    totale.formato.maschera = QString::fromUtf8("€ ,0.00");
    totale.somma = TipoSomma::Somma;
    totale.mascheraPiede = QString::fromUtf8("€ #,###.0000");
    ColonnaGriglia deposito = colonnaVendita("codice_magazzino", "Magazzino Provenienza", 110, true, TipoDato::Testo);
    deposito.lookup = magazzino;
    // numero_riga and codice_conto are in the list but not visible, since the last argument of
    // colonnaVendita is false for them.
    std::vector<ColonnaGriglia> colonne = {
        colonnaVendita("numero_riga", "N.Riga", 40, false, TipoDato::Intero, false),
        codice,
        colonnaVendita(VenditaCampoApri, " ", 24, false, TipoDato::Testo),
        colonnaVendita("descrizione_riga", "Descrizione", 220, true, TipoDato::Testo),
        rev,
        colonnaVendita("codice_unita_misura", "UM", 40, true, TipoDato::Testo),
        quantita,
        colonnaImportoVendita("prezzo_unitario", "Prezzo Unitario", 90, true),
        colonnaVendita("codice_conto", "codice_conto", 80, false, TipoDato::Testo, false)};
    // With s = 2 this yields the field "sconto_2" under the caption "Sc.2 [%]"; the closing % is
    // not followed by a digit, so arg() leaves it alone.
    for (int s = 1; s <= 4; ++s)
        colonne.push_back(colonnaVendita(QStringLiteral("sconto_%1").arg(s), QStringLiteral("Sc.%1 [%]").arg(s), 60,
                                         true, TipoDato::Decimale));
    // Hidden in a separate step because colonnaImportoVendita takes no visibility argument.
    ColonnaGriglia costo = colonnaImportoVendita("costo_standard_mp", "costo_standard_mp", 80, false);
    costo.visibile = false;
    colonne.insert(colonne.end(),
                   {imponibile, codiceIva, totale,
                    colonnaVendita("totale_iva_riga", "totale_iva_riga", 80, false, TipoDato::Decimale, false),
                    colonnaVendita("id_lotto_materiale", "ID Lotto", 70, true, TipoDato::Intero), costo,
                    colonnaVendita("sn", "Sn", 60, true, TipoDato::Intero), deposito});
    KvaRowSetModel* m = gridRigheVenditaDiretta->modello();
    m->impostaColonne(colonne);
    collegaGriglia(gridRigheVenditaDiretta, &righe_);
    gridRigheVenditaDiretta->mostraPiede(true);
    gridRigheVenditaDiretta->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) {
            // Stays false unless RilascioRighe runs to its end and accepts the drop, so an
            // interrupted drop is reported to the grid as not taken.
            bool fatto = false;
            eseguiProtetto([&] { fatto = RilascioRighe(p); });
            return fatto;
        });
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        // While the code itself is writing to the lines, their cell changes must not be handled
        // again as if the user had typed them.
        if (inAggiornamento_ || riga < 0 || riga >= righe_.rowCount()) return;
        const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
        if (campo == "codice_articolo") {
            // Copied first, because ArticoloDigitato overwrites this same field while it still
            // uses the code it was passed.
            const QString codice = righe_.at(riga, "codice_articolo").asString();
            eseguiProtetto([this, riga, codice] { ArticoloDigitato(riga, codice); });
        } else if (campo == "quantita") {
            eseguiProtetto([this, riga] { QuantitaDigitata(riga); });
        }
        // Runs for every edited column. A new price, discount or VAT code only gets its totals
        // recomputed, so a typed price holds until the article or quantity changes or the whole
        // sale is repriced. It also covers an emptied article code, for which ArticoloDigitato
        // returns without pricing.
        dopoPost(riga);
        ImpostaDatiModificati();
    });
    navBarRighe = comandiRigheDigitate(
        gridRigheVenditaDiretta, "FrameNavBarGrigliaRighe", "Vendita Diretta", "codice_articolo", VenditaCampoApri,
        [this] { AggiungiRiga(); }, [this] { EliminaRiga(); }, [this](int r) { ApriArticolo(r); });
}

// ---- line basics ----------------------------------------------------------------------------

int TFormVenditaDiretta::nuovaRiga() {
    return banco::nuovaRiga(righe_, testata_, "id_vendita_diretta", rigaMassima_);
}

// What posting a line does: no empty discount, its totals, the document total.
void TFormVenditaDiretta::dopoPost(int riga) {
    if (riga >= 0 && riga < righe_.rowCount()) {
        // Comes before the calculation so that calcolaRiga finds the discounts already filled in.
        banco::completaSconti(righe_, riga);
        vd::calcolaRiga(righe_, riga, codiciIva_, esenzione_.esente);
    }
    gridRigheVenditaDiretta->modello()->aggiorna();
    AggiornaTotaleDocumento();
}

// Every line's totals again (the customer's exemption changed), then the document total.
void TFormVenditaDiretta::ricalcolaRighe() {
    // Computes all lines first and refreshes the grid and the document total once at the end,
    // where dopoPost would do so for each line. Prices and VAT codes stay as they are.
    for (int r = 0; r < righe_.rowCount(); ++r) vd::calcolaRiga(righe_, r, codiciIva_, esenzione_.esente);
    gridRigheVenditaDiretta->modello()->aggiorna();
    AggiornaTotaleDocumento();
}

void TFormVenditaDiretta::impostaRevisione(int riga) {
    // Takes the first revision returned: a list of 3, 2, 1 gives 3. An article without revisions
    // gets null, which PrezzaRiga turns into "-1" for the price search.
    const QList<int> revisioni = vd::revisioniArticolo(db_, righe_.at(riga, "codice_articolo").asString());
    righe_.setValue(riga, "revisione_articolo", revisioni.isEmpty() ? QVariant() : QVariant(revisioni.first()));
}

// The exemption code for an exempt customer (or one with an exemption code), else the article's.
QVariant TFormVenditaDiretta::codiceIvaPerRiga(const QVariant& codiceArticolo) const {
    // conCodice is tested as well, so a customer who is not exempt but has a code of their own
    // still gets that code on the line.
    if (esenzione_.esente || esenzione_.conCodice) return esenzione_.codice;
    return codiceArticolo;
}

// Fills only what comes straight from the article; VAT code, revision, quantity and price are left
// to the caller. The source may also be the rows of a pick, as in AggiungiPrelievo, so that query
// has to supply the same columns.
void TFormVenditaDiretta::impostaArticolo(int riga, const RowSet& articolo, int rigaArticolo) {
    righe_.setValue(riga, "codice_articolo", articolo.value(rigaArticolo, "codice_articolo"));
    righe_.setValue(riga, "descrizione_riga", articolo.value(rigaArticolo, "descrizione_articolo"));
    righe_.setValue(riga, "codice_unita_misura", articolo.value(rigaArticolo, "codice_unita_misura"));
    // The article's destination warehouse becomes the one the sale takes the goods from.
    righe_.setValue(riga, "codice_magazzino", articolo.value(rigaArticolo, "magazzino_destinazione"));
    righe_.setValue(riga, "costo_standard_mp", articolo.value(rigaArticolo, "costo_standard_mp"));
    righe_.setValue(riga, "codice_conto", articolo.value(rigaArticolo, "codice_conto"));
}

// ---- adding lines ---------------------------------------------------------------------------

bool TFormVenditaDiretta::RilascioRighe(const PayloadRegistro& payload) {
    // A drop needs an unlocked document with a header row, since new lines are tied to that
    // header. A payload from any other registry also ends in false.
    if (bloccato_ || testata_.isEmpty() || payload.isEmpty()) return false;
    if (payload.registro == "FrameRegistroArticoli") return AggiungiArticoliTrascinati(payload);
    if (payload.registro == "FrameRegistroOrdini") return AggiungiOrdiniTrascinati(payload);
    if (payload.registro == "FrameRegistroPrelievi") return AggiungiPrelievo(payload);
    return false;
}

void TFormVenditaDiretta::AggiungiRiga() {
    if (bloccato_ || testata_.isEmpty()) return;
    // Covers the writes of nuovaRiga and dopoPost, which would otherwise reach the cell handler as
    // edits.
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    const int r = nuovaRiga();
    dopoPost(r);
    gridRigheVenditaDiretta->impostaRigaCorrente(r);
    ImpostaDatiModificati();
}

bool TFormVenditaDiretta::AggiungiArticoliTrascinati(const PayloadRegistro& payload) {
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    for (int i = 0; i < payload.righe.size(); ++i) {
        const RowSet articolo = vd::leggiArticolo(db_, payload.valore(i, "codice_articolo").toString());
        // A code not found is skipped and the others go on: three dropped articles with one
        // unknown add two lines.
        if (articolo.isEmpty()) continue;
        const int r = nuovaRiga();
        impostaArticolo(r, articolo, 0);
        // Set before PrezzaRiga, whose last step computes the line's VAT from this code.
        righe_.setValue(r, "codice_iva", codiceIvaPerRiga(articolo.value(0, "codice_iva")));
        impostaRevisione(r);
        // The quantity must be in place before pricing, because the list price is looked up for a
        // given quantity.
        righe_.setValue(r, "quantita", rigaDecimale(Decimal(1)));
        PrezzaRiga(r);
    }
    ImpostaDatiModificati();
    return true;
}

bool TFormVenditaDiretta::AggiungiOrdiniTrascinati(const PayloadRegistro& payload) {
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    // The payload's first key is the order; its open lines are read from the database, so the drop
    // does not rely on what the registry shows.
    const RowSet aperte = vd::righeOrdineAperte(db_, Campo(payload.chiave(0)).asInteger());
    for (int i = 0; i < aperte.rowCount(); ++i) {
        const int r = nuovaRiga();
        // Price, discounts and VAT code are carried over from the order as agreed there, which is
        // why the line goes through dopoPost and not PrezzaRiga. A later RicalcolaPrezziRighe does
        // replace the order's prices with list prices.
        for (const char* c : {"codice_articolo", "descrizione_riga", "codice_unita_misura", "prezzo_unitario",
                              "sconto_1", "sconto_2", "sconto_3", "sconto_4", "quantita", "codice_iva", "codice_conto"})
            righe_.setValue(r, c, aperte.value(i, c));
        righe_.setValue(r, "codice_magazzino", aperte.value(i, "magazzino_destinazione"));
        impostaRevisione(r);
        dopoPost(r);
    }
    ImpostaDatiModificati();
    return true;
}

bool TFormVenditaDiretta::AggiungiPrelievo(const PayloadRegistro& payload) {
    const int id = Campo(payload.chiave(0)).asInteger();
    // A second drop of the same pick would add its quantities again, so it is refused with a
    // notice before anything is read.
    if (prelieviInseriti_.contains(id)) {
        Dlg::MessaggioDlg(vd::AvvisoPrelievoInserito, Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out, including an exception from the queries or
    // the pricing.
    const auto ripristina = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const RowSet prelievo = vd::righePrelievo(db_, id);
    for (int i = 0; i < prelievo.rowCount(); ++i) {
        const QString codice = prelievo.at(i, "codice_articolo").asString();
        int r = -1;
        // Stops at the first line with the same article code. Lines added earlier in this loop
        // count too, so a pick listing one article twice, with 2 and 3 pieces, ends as a single
        // line of 5.
        for (int k = 0; k < righe_.rowCount() && r < 0; ++k)
            if (righe_.at(k, "codice_articolo").asString() == codice) r = k;
        if (r >= 0) {
            // Only the quantity grows; the line found keeps its own revision, serial number and
            // description.
            righe_.setValue(r, "quantita",
                            rigaDecimale(vd::decimale(righe_.value(r, "quantita")) +
                                         vd::decimale(prelievo.value(i, "quantita"))));
        } else {
            r = nuovaRiga();
            impostaArticolo(r, prelievo, i);
            righe_.setValue(r, "quantita", prelievo.value(i, "quantita"));
            righe_.setValue(r, "revisione_articolo", prelievo.value(i, "revisione_articolo"));
            righe_.setValue(r, "sn", prelievo.value(i, "sn"));
            // This link lets EliminaRiga release the pick and lets the receipt mark it as carried
            // out.
            righe_.setValue(r, "id_prelievo_x_vendita", id);
            righe_.setValue(r, "codice_iva", codiceIvaPerRiga(prelievo.value(i, "codice_iva")));
        }
        // Done for merged lines as well, because the price is then looked up for the summed
        // quantity.
        PrezzaRiga(r);
    }
    segnaPrelievo(id, true);
    ImpostaDatiModificati();
    return true;
}

void TFormVenditaDiretta::EliminaRiga() {
    if (bloccato_) return;
    const int r = gridRigheVenditaDiretta->rigaCorrente();
    if (r < 0 || r >= righe_.rowCount()) return;
    // Read before the deletion, after which index r no longer points to this line.
    const QVariant prelievo = righe_.value(r, "id_prelievo_x_vendita");
    // When the line is not deleted, neither the pick nor the totals may change, so the method ends
    // here.
    if (!eliminaRigaChiesta(gridRigheVenditaDiretta, righe_, r)) return;
    if (!prelievo.isNull()) RilasciaPrelievo(Campo(prelievo).asInteger());
    // The line is gone, so -1 skips the line step and only the grid and totals are refreshed.
    dopoPost(-1);
}

void TFormVenditaDiretta::RilasciaPrelievo(int idPrelievo) {
    // A pick can span several lines and is freed with the last one. If pick 7 gave two lines,
    // deleting one leaves the other carrying 7 and the mark stays; deleting both clears it.
    for (int r = 0; r < righe_.rowCount(); ++r)
        if (!righe_.at(r, "id_prelievo_x_vendita").isNull() &&
            righe_.at(r, "id_prelievo_x_vendita").asInteger() == idPrelievo)
            return;
    segnaPrelievo(idPrelievo, false);
}

// The "Ins" mark of a pick, in the window only.
void TFormVenditaDiretta::segnaPrelievo(int idPrelievo, bool inserito) {
    // The set is what AggiungiPrelievo checks, while the registry column is only for display. It
    // is updated first and holds even if the pick is not among the registry's rows.
    if (inserito) prelieviInseriti_.insert(idPrelievo);
    else prelieviInseriti_.remove(idPrelievo);
    RowSet& registro = FrameRegistroPrelievi->GetQueryRegistro();
    for (int r = 0; r < registro.rowCount(); ++r)
        if (registro.at(r, "id_prelievo_x_vendita").asInteger() == idPrelievo) {
            registro.setValue(r, "ins", inserito);
            // Keeps the mark from remaining a pending change in the registry's row set.
            registro.commitUpdates();
        }
    FrameRegistroPrelievi->GetVistaGriglia()->modello()->aggiorna();
}

// ---- typed values and prices ----------------------------------------------------------------

void TFormVenditaDiretta::ArticoloDigitato(int riga, const QString& codice) {
    // " ab12 " is looked up and stored as "AB12"; a cell with only spaces counts as empty and
    // becomes null.
    const QString maiuscolo = codice.trimmed().toUpper();
    righe_.setValue(riga, "codice_articolo", maiuscolo.isEmpty() ? QVariant() : QVariant(maiuscolo));
    if (maiuscolo.isEmpty()) return;
    const RowSet articolo = vd::leggiArticolo(db_, maiuscolo);
    if (articolo.isEmpty()) throw EKvaValidation("Errore: Articolo " + maiuscolo + " inesistente");
    impostaArticolo(riga, articolo, 0);
    righe_.setValue(riga, "codice_iva", articolo.value(0, "codice_iva"));
    impostaRevisione(riga);
    // Also applies when the article of an existing line is replaced: a quantity of 5 goes back to
    // 1.
    righe_.setValue(riga, "quantita", rigaDecimale(Decimal(1)));
    PrezzaRiga(riga);
}

// The list price can depend on the quantity, so a new quantity needs a new price search and not
// just new totals.
void TFormVenditaDiretta::QuantitaDigitata(int riga) { PrezzaRiga(riga); }

// The customer's list and discounts for an invoice-kind sale or a receipt to
// a customer; the default list (discounts kept) otherwise.
bool TFormVenditaDiretta::prezzoDaCliente() const {
    // With no customer row the test ends at once, without reading the header.
    return !clienteScelto_.isEmpty() && (rbFattura->isChecked() || !testata_.at(0, "codice_soggetto").isNull());
}

void TFormVenditaDiretta::PrezzaRiga(int riga) {
    if (riga < 0 || riga >= righe_.rowCount() || righe_.at(riga, "codice_articolo").isNull()) return;
    // The customer's four discounts overwrite those on the line, including any typed by hand;
    // without a customer price the line's discounts are not touched.
    if (prezzoDaCliente())
        for (const char* s : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"})
            righe_.setValue(riga, s, rigaDecimale(vd::decimale(clienteScelto_.value(0, s))));
    const QVariant revisione = righe_.value(riga, "revisione_articolo");
    // Prices are those valid on the sale's date, not today's, so repricing an older sale uses its
    // own date. A line without a revision searches with "-1".
    const Decimal prezzo = KvaDBUtils::GetPrezzoListino(
        db_, codiceListino_, righe_.at(riga, "codice_articolo").asString(),
        revisione.isNull() ? QStringLiteral("-1") : Campo(revisione).asString(),
        vd::decimale(righe_.value(riga, "quantita")), testata_.at(0, "data_ora_vendita").asDate());
    righe_.setValue(riga, "prezzo_unitario", rigaDecimale(prezzo));
    // Totals follow here, so callers need no dopoPost of their own after pricing.
    dopoPost(riga);
}

void TFormVenditaDiretta::RicalcolaPrezziRighe() {
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    // Keeps the user from editing lines while they are being repriced; the guard below enables the
    // grid again even if a price search throws.
    gridRigheVenditaDiretta->setEnabled(false);
    const auto riabilita = qScopeGuard([this] { gridRigheVenditaDiretta->setEnabled(true); });
    for (int r = 0; r < righe_.rowCount(); ++r) PrezzaRiga(r);
    ImpostaDatiModificati();
}

void TFormVenditaDiretta::AggiornaTotaleDocumento() {
    totaleRighe_ = vd::totaleRighe(righe_);
    // Derived from the lines' sum and the header's discount or surcharge, so the sum has to be
    // computed first.
    totaleMostrato_ = banco::totaleDocumento(testata_, totaleRighe_);
    finestra_banco::mostraTotale(editTotaleDocumento, testata_, totaleMostrato_);
    // On a paid sale the amount paid follows the new total. A locked sale is left out, so merely
    // showing it does not alter its header.
    if (!testata_.isEmpty() && rbPagata->isChecked() && !bloccato_) {
        banco::pagata(testata_, totaleMostrato_);
        // Brings the header values just written by banco::pagata back into the controls.
        legami_->carica();
    }
}

void TFormVenditaDiretta::ApriArticolo(int riga) {
    if (riga < 0 || riga >= righe_.rowCount() || righe_.at(riga, "codice_articolo").isNull()) return;
    QWidget* finestra = registroFinestre().apri(ClasseArticoli, this);
    // The cast gives null if the window is of another kind; it then stays open without being moved
    // to the article.
    if (auto* f = qobject_cast<TFormGestione*>(finestra))
        f->PosizionaSuRecord("codice_articolo", righe_.value(riga, "codice_articolo"));
}
