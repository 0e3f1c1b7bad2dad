/*
 * Hosts one search frame at a time in a central panel and runs modally around it. Each opening
 * deletes the previous frame, builds the one asked for, hands it the article and calls exec(). The
 * frame outlives exec(), so the caller can still read the chosen lot until the next opening or the
 * dialog's end.
 */
#include "purchasing/cerca_lotto/TFormCercaLotto.h"
#include "purchasing/cerca_lotto/TFrameCercaLottoCliente.h"
#include "purchasing/cerca_lotto/TFrameCercaLottoFornitore.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormCercaLotto::TFormCercaLotto(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormCercaLotto");
    setWindowTitle("Cerca Lotto");
    resize(720, 520);
    pannelloCentrale = new QWidget(this);
    pannelloCentrale->setLayout(new QVBoxLayout);
    pannelloCentrale->layout()->setContentsMargins(0, 0, 0, 0);
    btnInserisci = new QPushButton("Inserisci", this);
    btnAnnulla = new QPushButton("Annulla", this);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(btnInserisci);
    pulsanti->addWidget(btnAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pannelloCentrale, 1);
    layout->addLayout(pulsanti);
    connect(btnInserisci, &QPushButton::clicked, this, [this] { done(EsitoInserisci); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { done(EsitoAnnulla); });
}

void TFormCercaLotto::svuotaPannello() {
    // Deleting a frame also takes it out of the panel's layout, and deleting a null pointer does
    // nothing. The pointers are then nulled so that the getters do not return a deleted frame.
    delete frameCliente_;
    delete frameFornitore_;
    frameCliente_ = nullptr;
    frameFornitore_ = nullptr;
}

int TFormCercaLotto::ApriperRicerca(const QString& CodiceArticolo, const QString& DescrizioneArticolo) {
    svuotaPannello();
    frameCliente_ = new TFrameCercaLottoCliente(pannelloCentrale);
    pannelloCentrale->layout()->addWidget(frameCliente_);
    // No search runs here: the list stays empty until the user asks for one.
    frameCliente_->ImpostaArticolo(CodiceArticolo, DescrizioneArticolo);
    return exec();
}

int TFormCercaLotto::ApriperRicercaFornitore(const QString& CodiceSoggetto, const QString& CodiceArticolo,
                                             const QString& DescrizioneArticolo) {
    svuotaPannello();
    frameFornitore_ = new TFrameCercaLottoFornitore(pannelloCentrale);
    pannelloCentrale->layout()->addWidget(frameFornitore_);
    frameFornitore_->ImpostaArticolo(CodiceSoggetto, CodiceArticolo, DescrizioneArticolo);
    // Must follow ImpostaArticolo(), because Cerca() takes the article code from the frame's edit.
    frameFornitore_->Cerca();
    return exec();
}
