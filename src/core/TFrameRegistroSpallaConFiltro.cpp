/*
 * Stacks several search rows above a registry's grid and turns them into one condition, joined
 * with AND, which the base frame uses to read and show the records. collega wires a row's signals:
 * confirming a text searches at once, typing starts the base's TimerFiltro, and the menu, plus and
 * minus act on that row. The base's virtual hooks are overridden so that a menu choice or a filter
 * request ends in ApplicaFiltri. The methods share the row list, the active row and the rows
 * marked for removal, and the first row stays in the list for the frame's whole life.
 */
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/grid/KvaGriglia.h"
#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace registroSpalla;

namespace {
// Rows added in any registry are numbered on from the first one's "1", so
// that every row of the program has a name of its own.
int ultimaRigaFiltroRegistro = 1;
const QString NomeRigaFiltroRegistro = QStringLiteral("frameFiltroRegistroSpalla");
// Shown by a row only until the registry has a search entry; filtroAggiunto then puts the first
// entry's own caption in its place.
const QString DidascaliaRigaFiltroIniziale = QStringLiteral("Codice o Descrizione");
}  // namespace

TFrameRegistroSpallaConFiltro::TFrameRegistroSpallaConFiltro(QWidget* parent, const QString& nome)
    : TFrameRegistroSpalla(parent, nome) {
    // The rows take the place of the single search box.
    pannelloRicerca->hide();
    auto* contenitore = new QWidget(this);
    contenitore->setObjectName("pannelloFiltri");
    layoutRighe_ = new QVBoxLayout(contenitore);
    layoutRighe_->setContentsMargins(0, 0, 0, 0);
    layoutRighe_->setSpacing(0);
    // The cast relies on the base frame having a vertical box layout; index 0 puts the rows above
    // everything else in it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, contenitore);

    frameFiltroRegistroSpalla1 = new TframeFiltroRegistroSpalla(contenitore, NomeRigaFiltroRegistro + QLatin1Char('1'));
    // With no way to remove this row, righe_ is never empty, which the calls to righe_.last()
    // below depend on.
    frameFiltroRegistroSpalla1->btnRimuovi->hide();
    layoutRighe_->addWidget(frameFiltroRegistroSpalla1);
    righe_ << frameFiltroRegistroSpalla1;
    attiva_ = frameFiltroRegistroSpalla1;
    collega(frameFiltroRegistroSpalla1);

    timerEliminazioneFrameFiltro = new QTimer(this);
    timerEliminazioneFrameFiltro->setObjectName("timerEliminazioneFrameFiltro");
    timerEliminazioneFrameFiltro->setSingleShot(true);
    timerEliminazioneFrameFiltro->setInterval(AttesaEliminazioneMs);
    connect(timerEliminazioneFrameFiltro, &QTimer::timeout, this, &TFrameRegistroSpallaConFiltro::eliminaMarcate);
}

TFrameRegistroSpallaConFiltro::~TFrameRegistroSpallaConFiltro() {
    // Closing the window moves the focus out of a row's box once more, when
    // this part of the frame is gone: the rows no longer reach it.
    for (TframeFiltroRegistroSpalla* r : std::as_const(righe_)) disconnect(r, nullptr, this, nullptr);
}

void TFrameRegistroSpallaConFiltro::collega(TframeFiltroRegistroSpalla* riga) {
    connect(riga, &TframeFiltroRegistroSpalla::menuRichiesto, this, [this, riga] {
        // The one menu serves every row and reports just the entry chosen, so the row has to be
        // remembered before the menu opens; menuFiltroScelto reads it back.
        attiva_ = riga;
        menuFiltri->popup(riga->btnMenu->mapToGlobal(QPoint(0, riga->btnMenu->height())));
    });
    // While the user types, the list follows about every half second.
    connect(riga, &TframeFiltroRegistroSpalla::testoModificato, this, [this] {
        // A running timer is left alone: restarting it at each key would put the search off for as
        // long as the user keeps typing.
        if (!TimerFiltro->isActive()) TimerFiltro->start();
        aggiornaPulsanti();
    });
    connect(riga, &TframeFiltroRegistroSpalla::testoConvalidato, this,
            [this] { eseguiProtetto([this] { ApplicaFiltri(); }); });
    connect(riga, &TframeFiltroRegistroSpalla::aggiungiRichiesto, this,
            [this] { eseguiProtetto([this] { AggiungiRigaFiltro(); }); });
    connect(riga, &TframeFiltroRegistroSpalla::rimuoviRichiesto, this, [this, riga] { RimuoviRigaFiltro(riga); });
}

void TFrameRegistroSpallaConFiltro::Inizializza(bool Principale) {
    TFrameRegistroSpalla::Inizializza(Principale);
    // A removal still pending is dropped here, since the loop below deletes the added rows at once
    // and the list is rebuilt right after it.
    timerEliminazioneFrameFiltro->stop();
    daEliminare_.clear();
    for (TframeFiltroRegistroSpalla* r : righe_)
        if (r != frameFiltroRegistroSpalla1) delete r;
    righe_ = {frameFiltroRegistroSpalla1};
    attiva_ = frameFiltroRegistroSpalla1;
    frameFiltroRegistroSpalla1->impostaFiltro(0, DidascaliaRigaFiltroIniziale);
    aggiornaPulsanti();
}

void TFrameRegistroSpallaConFiltro::filtroAggiunto(int indice) {
    // The first entry is every row's until the user picks another.
    if (indice != 0) return;
    // Rows already moved to another entry keep it; those still on index 0 get the real caption in
    // place of the provisional one.
    for (TframeFiltroRegistroSpalla* r : righe_)
        if (r->indiceFiltro() == 0) r->impostaFiltro(0, Filtri().first().Didascalia);
}

void TFrameRegistroSpallaConFiltro::menuFiltroScelto(int indice) { sceltaFiltroRiga(attiva_, indice); }

void TFrameRegistroSpallaConFiltro::sceltaFiltroRiga(TframeFiltroRegistroSpalla* riga, int indice) {
    // An index outside the list leaves the row's entry as it was, but the filters are applied all
    // the same.
    if (indice >= 0 && indice < Filtri().size()) riga->impostaFiltro(indice, Filtri()[indice].Didascalia);
    ApplicaFiltri();
}

FrammentoSql TFrameRegistroSpallaConFiltro::CondizioneFiltri() const {
    // Besides giving a condition that is true for every record, this return protects the loop,
    // where Filtri().first() is evaluated for each row and needs a non-empty list.
    if (Filtri().isEmpty()) return FrammentoSql("0=0");
    QList<FrammentoSql> condizioni;
    for (const TframeFiltroRegistroSpalla* r : righe_) {
        TFiltroRegistro filtro = Filtri().value(r->indiceFiltro(), Filtri().first());
        // Changed on a copy, so the registry's own entry remains a look-up.
        filtro.Lookup = false;
        // The brackets keep an OR inside one row's condition from mixing with the AND between
        // rows: two rows give (A) AND (B).
        condizioni << (FrammentoSql("(") + condizioneRicerca(filtro, r->testo()) + ")");
    }
    return FrammentoSql::unisci(condizioni, " AND ");
}

void TFrameRegistroSpallaConFiltro::ApplicaFiltri() {
    // The search about to run already includes the text typed so far, so a pending timer would
    // only repeat it.
    TimerFiltro->stop();
    applicaCondizione(CondizioneFiltri());
}

void TFrameRegistroSpallaConFiltro::EseguiFiltro(int /*indice*/) { ApplicaFiltri(); }

void TFrameRegistroSpallaConFiltro::Abilita(bool Value) { gridRegistro->setEnabled(Value); }

TframeFiltroRegistroSpalla* TFrameRegistroSpallaConFiltro::AggiungiRigaFiltro() {
    auto* riga = new TframeFiltroRegistroSpalla(layoutRighe_->parentWidget(),
                                                NomeRigaFiltroRegistro + QString::number(++ultimaRigaFiltroRegistro));
    layoutRighe_->addWidget(riga);
    riga->show();
    // The row must be in the list before aggiornaPulsanti runs: being last, it takes the plus away
    // from the row above, and its own stays disabled while its text is empty.
    righe_ << riga;
    collega(riga);
    attiva_ = riga;
    riga->impostaFiltro(0, Filtri().isEmpty() ? DidascaliaRigaFiltroIniziale : Filtri().first().Didascalia);
    aggiornaPulsanti();
    riga->edFiltro->setFocus();
    ApplicaFiltri();
    return riga;
}

void TFrameRegistroSpallaConFiltro::RimuoviRigaFiltro(TframeFiltroRegistroSpalla* riga) {
    if (righe_.size() < 2 || riga == frameFiltroRegistroSpalla1 || !righe_.contains(riga)) return;
    // The request comes from a button inside the row, so the row is only marked here and deleted
    // later by the timer. Until then it still counts in CondizioneFiltri. Another removal restarts
    // the wait, and both rows then go in one pass with one search.
    if (!daEliminare_.contains(riga)) daEliminare_ << riga;
    timerEliminazioneFrameFiltro->start();
}

void TFrameRegistroSpallaConFiltro::eliminaMarcate() {
    for (const QPointer<TframeFiltroRegistroSpalla>& riga : std::as_const(daEliminare_)) {
        if (!riga) continue;
        // Taken out of the list first, so that last() cannot give back the row being deleted.
        righe_.removeOne(riga.data());
        if (attiva_ == riga) attiva_ = righe_.last();
        // Its box may hold the focus: losing it must not search again.
        riga->blockSignals(true);
        riga->hide();
        delete riga.data();
    }
    daEliminare_.clear();
    aggiornaPulsanti();
    eseguiProtetto([this] { ApplicaFiltri(); });
}

void TFrameRegistroSpallaConFiltro::aggiornaPulsanti() {
    // Rows are added at the bottom only, from a row that holds a search.
    for (TframeFiltroRegistroSpalla* r : righe_)
        r->btnAggiungi->setEnabled(r == righe_.last() && !r->testo().isEmpty());
}
