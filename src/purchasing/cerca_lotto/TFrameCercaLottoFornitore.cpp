#include "purchasing/cerca_lotto/TFrameCercaLottoFornitore.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "purchasing/cerca_lotto/CercaLotto.h"
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TFrameCercaLottoFornitore::TFrameCercaLottoFornitore(QWidget* parent) : QWidget(parent) {
    setObjectName("TFrameCercaLottoFornitore");
    auto* gruppo = new QGroupBox("Elenco Lotti Fornitore", this);
    auto* griglia = new QGridLayout(gruppo);
    editCodiceArticolo = new QLineEdit(gruppo);
    editDescrizioneArticolo = new QLineEdit(gruppo);
    editCodiceArticolo->setReadOnly(true);
    editDescrizioneArticolo->setReadOnly(true);
    griglia->addWidget(new QLabel("Codice Articolo", gruppo), 0, 0);
    griglia->addWidget(editCodiceArticolo, 0, 1);
    griglia->addWidget(editDescrizioneArticolo, 0, 2, 1, 2);

    auto criterio = [&](int riga, int colonna, const QString& testo, QCheckBox*& casella, QLineEdit*& edit) {
        casella = new QCheckBox(testo, gruppo);
        edit = new QLineEdit(gruppo);
        griglia->addWidget(casella, riga, colonna);
        griglia->addWidget(edit, riga, colonna + 1);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &TFrameCercaLottoFornitore::Cerca);
    };
    criterio(1, 0, "Cerca Ordine Fornitore", chkOrdineFornitore, editOrdineFornitore);
    criterio(1, 2, "Cerca Lotto Fornitore", chkLottoFornitore, editLottoFornitore);
    criterio(2, 0, "Cerca Codice DDT", chkDdt, editDdt);
    btnCerca = new QPushButton("Cerca...", gruppo);
    griglia->addWidget(btnCerca, 2, 3);

    gridLotti = new KvaGriglia(gruppo, "gridLotti");
    gridLotti->impostaRowSet(&lotti_);
    gridLotti->modello()->impostaSolaLettura(true);
    gridLotti->modello()->impostaColonne({
        colonnaGriglia("id_lotto_materiale", "Id Lotto", 80),
        colonnaGriglia("codice_lotto_fornitore", "Lotto Fornitore", 130),
        colonnaGriglia("id_ordine_fornitore", "Ordine", 90),
        colonnaGriglia("codice_bolla", "Bolla Ingresso", 110),
        colonnaGriglia("data_bolla", "Data Bolla", 90),
        colonnaGriglia("codice_soggetto", "codice_soggetto", -1, {.visibile = false}),
    });
    griglia->addWidget(gridLotti, 3, 0, 1, 4);
    editIdLottoSelezionato = new QLineEdit(gruppo);
    editIdLottoSelezionato->setReadOnly(true);
    griglia->addWidget(new QLabel("ID Lotto Selezionato", gruppo), 4, 2);
    griglia->addWidget(editIdLottoSelezionato, 4, 3);
    griglia->setRowStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gruppo);

    connect(btnCerca, &QPushButton::clicked, this, &TFrameCercaLottoFornitore::Cerca);
    connect(gridLotti->vista(), &QTreeView::clicked, this,
            [this](const QModelIndex& indice) { SelezionaRiga(gridLotti->rigaSorgente(indice)); });
    editIdLottoSelezionato->setText("0");
}

void TFrameCercaLottoFornitore::ImpostaArticolo(const QString& codiceSoggetto, const QString& codice,
                                                const QString& descrizione) {
    codiceSoggetto_ = codiceSoggetto;
    editCodiceArticolo->setText(codice);
    editDescrizioneArticolo->setText(descrizione);
}

void TFrameCercaLottoFornitore::Cerca() {
    cerca_lotto::CriteriFornitore criteri;
    criteri.ddt = {chkDdt->isChecked(), editDdt->text()};
    criteri.lottoFornitore = {chkLottoFornitore->isChecked(), editLottoFornitore->text()};
    criteri.ordineFornitore = {chkOrdineFornitore->isChecked(), editOrdineFornitore->text()};
    gridLotti->modello()->sostituisci(
        cerca_lotto::CercaLottiFornitore(ConnessionePrincipale(), editCodiceArticolo->text(), criteri));
    idLottoSelezionato_ = 0;
    codiceLottoFornitoreSelezionato_.clear();
    editIdLottoSelezionato->setText("0");
}

void TFrameCercaLottoFornitore::SelezionaRiga(int riga) {
    if (riga < 0 || riga >= lotti_.rowCount()) return;
    idLottoSelezionato_ = lotti_.at(riga, "id_lotto_materiale").asInteger();
    codiceLottoFornitoreSelezionato_ = lotti_.at(riga, "codice_lotto_fornitore").asString();
    editIdLottoSelezionato->setText(QString::number(idLottoSelezionato_));
}

bool TFrameCercaLottoFornitore::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::MouseButtonPress) {
        if (oggetto == editOrdineFornitore) attivaCriterio(chkOrdineFornitore);
        else if (oggetto == editLottoFornitore) attivaCriterio(chkLottoFornitore);
        else if (oggetto == editDdt) attivaCriterio(chkDdt);
    }
    return QWidget::eventFilter(oggetto, evento);
}

void TFrameCercaLottoFornitore::attivaCriterio(QCheckBox* scelto) {
    for (QCheckBox* c : {chkOrdineFornitore, chkLottoFornitore, chkDdt}) c->setChecked(c == scelto);
}
