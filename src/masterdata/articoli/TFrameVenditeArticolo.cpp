/*
 * Shows two linked grids, the price lists valid today and one article's price breaks for the
 * focused list, and hands the edits to the article's save. Focusing a list runs mostraListino,
 * which asks prezzi_ for that list's row set and binds it to the second grid; with the rows closed
 * or no list focused, the grid is bound to nothing. To move to another article, chiudi has to come
 * before apri, because apri does nothing while rows are open. The grids only point at row sets
 * held by listiniValidi_ and prezzi_, so they are unbound before those rows are destroyed.
 */
#include "masterdata/articoli/TFrameVenditeArticolo.h"
#include "core/Gestione.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Valori.h"
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

TFrameVenditeArticolo::TFrameVenditeArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameVenditeArticolo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* riquadro = new QGroupBox(QStringLiteral("Listini in vigore"), this);
    riquadro->setObjectName(QStringLiteral("gbListiniInVigore"));
    auto* riga = new QHBoxLayout(riquadro);

    gridListiniVendita = new KvaGriglia(riquadro, QStringLiteral("gridListiniVendita"));
    gridListiniVendita->impostaRowSet(&listiniValidi_);
    gridListiniVendita->modello()->impostaColonne(
        {{.campo = "codice_listino", .didascalia = "Codice Listino", .modificabile = false, .larghezza = 110},
         {.campo = "revisione_listino", .didascalia = "Rev", .modificabile = false, .larghezza = 40}});
    gridListiniVendita->modello()->impostaSolaLettura(true);
    gridListiniVendita->setMinimumWidth(190);
    connect(gridListiniVendita, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { mostraListino(r); });

    gridListinoVendita = new KvaGriglia(riquadro, QStringLiteral("gridListinoVendita"));
    ColonnaGriglia prezzo{.campo = "prezzo", .didascalia = "Prezzo", .larghezza = 120};
    // Without MDPrincipale the price falls back to 4 decimals, so the frame can be built before or
    // without it.
    prezzo.formato.decimali = MDPrincipale ? MDPrincipale->NDecimali : 4;
    gridListinoVendita->modello()->impostaColonne(
        {{.campo = "codice_listino", .visibile = false},
         {.campo = "revisione_listino", .visibile = false},
         {.campo = "codice_articolo", .visibile = false},
         {.campo = "revisione_articolo", .didascalia = "Rev. Articolo", .larghezza = 90},
         {.campo = "quantita", .didascalia = "Quantità", .larghezza = 100},
         prezzo});
    connect(gridListinoVendita->modello(), &KvaRowSetModel::datiModificati, this,
            &TFrameVenditeArticolo::modificato);
    // The filter sits on the tree view itself, so eventFilter sees the Delete key before the view
    // handles it.
    gridListinoVendita->vista()->installEventFilter(this);

    FrameNavBarArticoliListinoVendite = new TFrameNavBarGriglia(riquadro);
    FrameNavBarArticoliListinoVendite->setObjectName(QStringLiteral("FrameNavBarArticoliListinoVendite"));
    FrameNavBarArticoliListinoVendite->ImpostaGriglia(gridListinoVendita);
    FrameNavBarArticoliListinoVendite->ImpostaTitoloStampa(QStringLiteral("Listini in vigore"));
    QAction* aggiungi = FrameNavBarArticoliListinoVendite->nbiAggiungi;
    // A new break takes the focused list: the bar's own append knows none.
    disconnect(aggiungi, &QAction::triggered, FrameNavBarArticoliListinoVendite, nullptr);
    connect(aggiungi, &QAction::triggered, this, [this] { Aggiungi(); });

    riga->addWidget(gridListiniVendita);
    riga->addWidget(gridListinoVendita, 1);
    riga->addWidget(FrameNavBarArticoliListinoVendite);
    layout->addWidget(riquadro, 1);
}

// The members are destroyed before the QWidget base deletes its child widgets, so both grids
// outlive listiniValidi_ and prezzi_ for a moment.
TFrameVenditeArticolo::~TFrameVenditeArticolo() {
    // The grids let go of the rows before the members holding them go.
    gridListinoVendita->impostaRowSet(nullptr);
    gridListiniVendita->impostaRowSet(nullptr);
}

void TFrameVenditeArticolo::impostaAmministrazione(QWidget* gruppo) {
    // The cast relies on the constructor having installed a QVBoxLayout. Index 0 puts the group
    // above the price lists, and the layout makes it a child of this frame.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, gruppo);
}

void TFrameVenditeArticolo::ricaricaListini(Connection& db) {
    // The focused list is remembered by code and revision, not by row number, because lists that
    // start or expire shift the rows. With no focused row codice stays null and the search below
    // is skipped.
    const int r = gridListiniVendita->rigaCorrente();
    const QVariant codice = r >= 0 ? listiniValidi_.value(r, "codice_listino") : QVariant();
    const QVariant revisione = r >= 0 ? listiniValidi_.value(r, "revisione_listino") : QVariant();
    gridListiniVendita->modello()->sostituisci(venditeArticolo::leggiListiniValidi(db));
    // The list in front stays in front while it is still valid.
    for (int i = 0; i < listiniValidi_.rowCount() && !codice.isNull(); ++i) {
        // If the list in front was on row 3 and two lists above it have expired, it is found again
        // on row 1 and made current there.
        if (valori::uguali(listiniValidi_.value(i, "codice_listino"), codice) &&
            valori::uguali(listiniValidi_.value(i, "revisione_listino"), revisione)) {
            gridListiniVendita->impostaRigaCorrente(i);
            break;
        }
    }
    // Called directly because the current row may keep its number while another list now stands on
    // it. If the same list is still in front, this only refreshes the prices.
    mostraListino(gridListiniVendita->rigaCorrente());
}

void TFrameVenditeArticolo::apri(const QString& codiceArticolo) {
    // PrezziVendita::apri clears the cached rows, so a second call without this guard would lose
    // pending edits. A different code passed while rows are open is ignored too.
    if (prezzi_.aperti()) return;
    prezzi_.apri(codiceArticolo);
    mostraListino(gridListiniVendita->rigaCorrente());
}

void TFrameVenditeArticolo::chiudi() {
    // The grid has to let go first: prezzi_.chiudi destroys the row set it points at.
    gridListinoVendita->impostaRowSet(nullptr);
    prezzi_.chiudi();
}

RowSet* TFrameVenditeArticolo::PrezziListino() const { return gridListinoVendita->rowSet(); }

// A row outside listiniValidi_, such as -1 for no focus, leaves righe null and empties the price
// grid. The first visit to a list queries the database; later visits get the cached set back with
// its pending edits.
void TFrameVenditeArticolo::mostraListino(int riga) {
    RowSet* righe = nullptr;
    if (riga >= 0 && riga < listiniValidi_.rowCount())
        righe = prezzi_.righe(ConnessionePrincipale(), listiniValidi_.at(riga, "codice_listino").asString(),
                              listiniValidi_.at(riga, "revisione_listino").asInteger());
    // Comparing pointers is enough to recognise the list, since prezzi_ keeps one row set per list
    // revision. An unchanged set is only refreshed, not bound again.
    if (gridListinoVendita->rowSet() != righe) gridListinoVendita->impostaRowSet(righe);
    else aggiornaPrezzi();
}

void TFrameVenditeArticolo::aggiornaPrezzi() { gridListinoVendita->modello()->aggiorna(); }

void TFrameVenditeArticolo::Aggiungi() {
    // The message is only for the case of no valid list at all. When lists exist but none is
    // focused, or the article's rows are closed, the method returns silently below.
    if (listiniValidi_.isEmpty()) {
        KvaMessageDialog::MessaggioDlg(venditeArticolo::ErroreNessunListino, KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
        return;
    }
    const int listino = gridListiniVendita->rigaCorrente();
    RowSet* righe = PrezziListino();
    if (listino < 0 || !righe) return;
    // The article code is asked for at this moment and may still be empty on a new article;
    // PrezziVendita::scrivi puts the saved code into inserted rows later.
    const int r = venditeArticolo::PrezziVendita::aggiungi(
        *righe, listiniValidi_.at(listino, "codice_listino").asString(),
        listiniValidi_.at(listino, "revisione_listino").asInteger(), codiceArticolo_ ? codiceArticolo_() : QString());
    // The row went straight into the row set, past the grid's model, so the model is refreshed
    // before row r can be made current.
    aggiornaPrezzi();
    gridListinoVendita->impostaRigaCorrente(r);
    emit modificato();
}

void TFrameVenditeArticolo::svuotaPrezzo() {
    const QModelIndex cella = gridListinoVendita->vista()->currentIndex();
    const int colonna = gridListinoVendita->modello()->colonnaDi(QStringLiteral("prezzo"));
    const int riga = gridListinoVendita->rigaCorrente();
    // Acts only when the current cell is in the price column; with the focus on a quantity or a
    // revision nothing is changed.
    if (!cella.isValid() || cella.column() != colonna || riga < 0) return;
    // The price becomes null, not 0, and goes through the model like a typed value. If it is still
    // empty at the save, prepara turns it into 0.
    gridListinoVendita->modello()->impostaValore(riga, colonna, QVariant());
}

bool TFrameVenditeArticolo::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == gridListinoVendita->vista() && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Delete) {
        svuotaPrezzo();
        // Delete is consumed for the whole view, also on cells where svuotaPrezzo changes nothing,
        // so the view never acts on the key itself.
        return true;
    }
    return QWidget::eventFilter(oggetto, evento);
}

gestione::ParteSalvataggio TFrameVenditeArticolo::parteSalvataggio() {
    // Only conferma and annulla are replaced; the change test, the checks and the writing stay
    // those of partePrezziVendita. The lambdas capture this frame, so the part must not be used
    // after the frame is gone.
    gestione::ParteSalvataggio parte = venditeArticolo::partePrezziVendita(prezzi_);
    // The grid shows the rows as they are after the commit or the cancel.
    parte.conferma = [this] {
        prezzi_.conferma();
        aggiornaPrezzi();
    };
    parte.annulla = [this] {
        prezzi_.annulla();
        aggiornaPrezzi();
    };
    return parte;
}
