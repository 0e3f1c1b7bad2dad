/*
 * Builds the common part of the two search frames and holds the rows found and the selected lot. A
 * derived constructor calls aggiungiCriterio() for its criteria and then completa(), which creates
 * the button, the grid and the selection box. Later the derived Cerca() passes its rows to
 * mostraLotti(), and a click on the grid reaches the derived SelezionaRiga(), which calls
 * selezionaLotto().
 */
#include "purchasing/cerca_lotto/TFrameCercaLotto.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TFrameCercaLotto::TFrameCercaLotto(QWidget* parent, const QString& nome, const QString& titolo) : QWidget(parent) {
    setObjectName(nome);
    gruppo_ = new QGroupBox(titolo, this);
    griglia_ = new QGridLayout(gruppo_);
    editCodiceArticolo = new QLineEdit(gruppo_);
    editDescrizioneArticolo = new QLineEdit(gruppo_);
    editCodiceArticolo->setReadOnly(true);
    editDescrizioneArticolo->setReadOnly(true);
    griglia_->addWidget(new QLabel("Codice Articolo", gruppo_), 0, 0);
    griglia_->addWidget(editCodiceArticolo, 0, 1);
    griglia_->addWidget(editDescrizioneArticolo, 0, 2, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gruppo_);
}

void TFrameCercaLotto::aggiungiCriterio(int riga, int colonna, const QString& testo, QCheckBox*& casella,
                                        QLineEdit*& edit) {
    casella = new QCheckBox(testo, gruppo_);
    edit = new QLineEdit(gruppo_);
    // Layout row 0 holds the article, so criteria row 0 lands on layout row 1. A criterion takes
    // two columns, hence the 0 and 2 the derived frames pass.
    griglia_->addWidget(casella, riga + 1, colonna);
    griglia_->addWidget(edit, riga + 1, colonna + 1);
}

void TFrameCercaLotto::completa(int righeCriteri, const std::vector<ColonnaGriglia>& colonne) {
    btnCerca = new QPushButton("Cerca...", gruppo_);
    // Counted in layout rows: with two rows of criteria, 3 puts the button below them and 2 puts
    // it beside the last one, whose right half must then be free.
    griglia_->addWidget(btnCerca, righeCriteri, 3);
    gridLotti = new KvaGriglia(gruppo_, "gridLotti");
    // The grid is given lotti_ itself, the same rows SelezionaRiga() reads by index.
    gridLotti->impostaRowSet(&lotti_);
    gridLotti->modello()->impostaSolaLettura(true);
    gridLotti->modello()->impostaColonne(colonne);
    griglia_->addWidget(gridLotti, righeCriteri + 1, 0, 1, 4);
    editIdLottoSelezionato = new QLineEdit(gruppo_);
    editIdLottoSelezionato->setReadOnly(true);
    griglia_->addWidget(new QLabel("ID Lotto Selezionato", gruppo_), righeCriteri + 2, 2);
    griglia_->addWidget(editIdLottoSelezionato, righeCriteri + 2, 3);
    griglia_->setRowStretch(righeCriteri + 1, 1);
    connect(btnCerca, &QPushButton::clicked, this, [this] { Cerca(); });
    // The view's index is first turned into a row of lotti_, the numbering SelezionaRiga()
    // expects.
    connect(gridLotti->vista(), &QTreeView::clicked, this,
            [this](const QModelIndex& indice) { SelezionaRiga(gridLotti->rigaSorgente(indice)); });
    selezionaLotto(0);
}

void TFrameCercaLotto::impostaArticolo(const QString& codice, const QString& descrizione) {
    editCodiceArticolo->setText(codice);
    editDescrizioneArticolo->setText(descrizione);
}

void TFrameCercaLotto::mostraLotti(RowSet lotti) {
    gridLotti->modello()->sostituisci(std::move(lotti));
    // The old id belongs to the list just replaced, so it must not survive a new search.
    selezionaLotto(0);
}

void TFrameCercaLotto::selezionaLotto(int idLotto) {
    idLottoSelezionato_ = idLotto;
    editIdLottoSelezionato->setText(QString::number(idLotto));
}
