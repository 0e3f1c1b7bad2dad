#include "purchasing/cerca_lotto/TFrameCercaLottoCliente.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "purchasing/cerca_lotto/CercaLotto.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TFrameCercaLottoCliente::TFrameCercaLottoCliente(QWidget* parent) : QWidget(parent) {
    setObjectName("TFrameCercaLottoCliente");
    auto* gruppo = new QGroupBox("Elenco Lotti Consegnati", this);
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
    };
    criterio(1, 0, "Cerca ID Ordine Cliente", chkOrdineCliente, editOrdineCliente);
    criterio(1, 2, "Cerca Codice Variante", chkVariante, editVariante);
    criterio(2, 0, "Cerca Codice DDT", chkDdt, editDdt);
    criterio(2, 2, "Cerca Lotto Fornitore", chkLottoFornitore, editLottoFornitore);
    editOrdineCliente->setValidator(new QIntValidator(0, 999999999, editOrdineCliente));
    btnCerca = new QPushButton("Cerca...", gruppo);
    griglia->addWidget(btnCerca, 3, 3);

    gridLotti = new KvaGriglia(gruppo, "gridLotti");
    gridLotti->impostaRowSet(&lotti_);
    gridLotti->modello()->impostaSolaLettura(true);
    gridLotti->modello()->impostaColonne({
        colonnaGriglia("id_lotto_materiale", "ID LOTTO", 80),
        colonnaGriglia("codice_lotto_fornitore", "Lotto Fornitore", 130),
        colonnaGriglia("codice_variante_extra", "COD. Variante", 130),
        colonnaGriglia("id_ordine_cliente", "Ordine", 80),
        colonnaGriglia("codice_bolla", "Codice Bolla", 110),
        colonnaGriglia("id_ddt_uscita", "id_ddt_uscita", -1, {.visibile = false}),
        colonnaGriglia("codice_variante", "codice_variante", -1, {.visibile = false}),
    });
    griglia->addWidget(gridLotti, 4, 0, 1, 4);
    editIdLottoSelezionato = new QLineEdit(gruppo);
    editIdLottoSelezionato->setReadOnly(true);
    griglia->addWidget(new QLabel("ID Lotto Selezionato", gruppo), 5, 2);
    griglia->addWidget(editIdLottoSelezionato, 5, 3);
    griglia->setRowStretch(4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gruppo);

    connect(btnCerca, &QPushButton::clicked, this, &TFrameCercaLottoCliente::Cerca);
    connect(gridLotti->vista(), &QTreeView::clicked, this,
            [this](const QModelIndex& indice) { SelezionaRiga(gridLotti->rigaSorgente(indice)); });
    azzeraSelezione();
}

void TFrameCercaLottoCliente::ImpostaArticolo(const QString& codice, const QString& descrizione) {
    editCodiceArticolo->setText(codice);
    editDescrizioneArticolo->setText(descrizione);
}

void TFrameCercaLottoCliente::Cerca() {
    cerca_lotto::CriteriCliente criteri;
    criteri.ordineCliente = {chkOrdineCliente->isChecked(), editOrdineCliente->text()};
    criteri.variante = {chkVariante->isChecked(), editVariante->text()};
    criteri.ddt = {chkDdt->isChecked(), editDdt->text()};
    criteri.lottoFornitore = {chkLottoFornitore->isChecked(), editLottoFornitore->text()};
    gridLotti->modello()->sostituisci(
        cerca_lotto::CercaLottiCliente(ConnessionePrincipale(), editCodiceArticolo->text(), criteri));
    azzeraSelezione();
}

void TFrameCercaLottoCliente::SelezionaRiga(int riga) {
    if (riga < 0 || riga >= lotti_.rowCount()) return;
    idLottoSelezionato_ = lotti_.at(riga, "id_lotto_materiale").asInteger();
    codiceVarianteExtraSelezionata_ = lotti_.at(riga, "codice_variante_extra").asString();
    codiceVarianteSelezionata_ = lotti_.at(riga, "codice_variante").asString();
    editIdLottoSelezionato->setText(QString::number(idLottoSelezionato_));
}

void TFrameCercaLottoCliente::azzeraSelezione() {
    idLottoSelezionato_ = 0;
    codiceVarianteSelezionata_.clear();
    codiceVarianteExtraSelezionata_.clear();
    editIdLottoSelezionato->setText("0");
}
