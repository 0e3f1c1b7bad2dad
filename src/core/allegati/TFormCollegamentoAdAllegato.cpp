/*
 * Searches the stored documents and hands back the id of the one in the current row. A change in
 * either text box restarts a one-second timer whose timeout runs Filtra, and Filtra replaces the
 * rows shown in the grid. The grid's model and idScelto work on the same row set, documenti_, so a
 * row number from the grid can index it directly. Chiedi tries the answer seam before it opens the
 * dialog.
 */
#include "core/allegati/TFormCollegamentoAdAllegato.h"
#include "core/Dialoghi.h"
#include "core/allegati/Allegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFormCollegamentoAdAllegato::TFormCollegamentoAdAllegato(Connection& db, QWidget* parent)
    : QDialog(parent), db_(db) {
    setObjectName("FormCollegamentoAdAllegato");
    setWindowTitle("Collegamento ad Allegato");
    auto* ricerca = new QGroupBox("Cerca Allegato...", this);
    edNome_ = new QLineEdit(ricerca);
    edNome_->setObjectName("edFiltroNomeFile");
    edTitolo_ = new QLineEdit(ricerca);
    edTitolo_->setObjectName("edFiltroTitoloDocumento");
    auto* allega = new QPushButton("Allega", ricerca);
    allega->setObjectName("btnAggiungiAllegato");
    auto* chiudi = new QPushButton("Chiudi", ricerca);
    chiudi->setObjectName("btnChiudi");
    auto* campi = new QFormLayout;
    campi->addRow("Nome File Allegato", edNome_);
    campi->addRow("Titolo Documento", edTitolo_);
    auto* lr = new QHBoxLayout(ricerca);
    lr->addLayout(campi, 1);
    lr->addWidget(allega);
    lr->addWidget(chiudi);

    auto* elenco = new QGroupBox("Allegati", this);
    griglia_ = new KvaGriglia(elenco, "cxGrid1");
    griglia_->modello()->impostaColonne({
        {.campo = "id_file", .didascalia = "ID", .modificabile = false},
        {.campo = "nome_file", .didascalia = "Nome File", .modificabile = false},
        {.campo = "titolo_documento", .didascalia = "Titolo Documento", .modificabile = false},
        {.campo = "nome_utente", .didascalia = "Utente", .modificabile = false},
        {.campo = "revisione", .didascalia = "Rev", .modificabile = false},
        {.campo = "wp", .didascalia = "WP", .modificabile = false},
    });
    // The grid receives a pointer to documenti_, not rows of its own: what Filtra puts in through
    // the model is what idScelto reads.
    griglia_->impostaRowSet(&documenti_);
    griglia_->mostraPiede(true);
    auto* le = new QVBoxLayout(elenco);
    le->addWidget(griglia_);

    auto* l = new QVBoxLayout(this);
    l->addWidget(ricerca);
    l->addWidget(elenco, 1);
    resize(760, 480);

    // The search waits for a pause in the typing, not for every key.
    timer_ = new QTimer(this);
    timer_->setObjectName("TimerFilter");
    timer_->setSingleShot(true);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TFormCollegamentoAdAllegato::Filtra);
    // Calling start on a running timer begins the wait again. Keys typed at 0, 400 and 900 ms lead
    // to a single search at 1900 ms.
    connect(edNome_, &QLineEdit::textChanged, timer_, qOverload<>(&QTimer::start));
    connect(edTitolo_, &QLineEdit::textChanged, timer_, qOverload<>(&QTimer::start));
    connect(allega, &QPushButton::clicked, this, &TFormCollegamentoAdAllegato::allega);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs the first search at once, so the list is filled before anything is typed.
void TFormCollegamentoAdAllegato::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Filtra();
}

void TFormCollegamentoAdAllegato::Filtra() {
    // Drops a pending timeout; otherwise a direct call would be followed by a second search with
    // the same texts.
    timer_->stop();
    griglia_->modello()->sostituisci(allegati::cercaDocumenti(db_, edNome_->text(), edTitolo_->text()));
    // Makes the first row current when the grid reports none, so "Allega" can work straight after
    // a search that found something. A row that is already current is kept.
    if (documenti_.rowCount() > 0 && griglia_->rigaCorrente() < 0) griglia_->impostaRigaCorrente(0);
}

std::optional<int> TFormCollegamentoAdAllegato::idScelto() const {
    const int riga = griglia_->rigaCorrente();
    // The row comes from the grid and the count from the row set, so both ends are checked before
    // at() is called. An empty result gives std::nullopt.
    if (riga < 0 || riga >= documenti_.rowCount()) return std::nullopt;
    return documenti_.at(riga, "id_file").asInteger();
}

void TFormCollegamentoAdAllegato::allega() {
    // Without a current document the click does nothing and the dialog stays open.
    if (idScelto()) accept();
}

std::optional<int> TFormCollegamentoAdAllegato::Chiedi(Connection& db, QWidget* parent) {
    RichiestaDialogo richiesta;
    richiesta.genere = "collegamento_allegato";
    richiesta.titolo = "Collegamento ad Allegato";
    if (auto risposta = risposte().rispondi(richiesta, QVariant())) {
        if (!risposta->isValid()) return std::nullopt;
        return risposta->toInt();
    }
    TFormCollegamentoAdAllegato f(db, parent);
    if (f.exec() != QDialog::Accepted) return std::nullopt;
    // The dialog is closed but still exists here, so the grid's current row can still be read.
    return f.idScelto();
}
