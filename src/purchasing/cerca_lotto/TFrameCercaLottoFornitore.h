#pragma once
#include "purchasing/cerca_lotto/TFrameCercaLotto.h"

// "Elenco Lotti Fornitore": the lots of the article with the incoming note
// and purchase order they came with, searched by one criterion at a time
// (cerca_lotto::CercaLottiFornitore), again at every change of a criterion's text.
class TFrameCercaLottoFornitore : public TFrameCercaLotto {
    Q_OBJECT
public:
    explicit TFrameCercaLottoFornitore(QWidget* parent = nullptr);

    // The subject is kept for the caller; it does not restrict the list.
    void ImpostaArticolo(const QString& codiceSoggetto, const QString& codice, const QString& descrizione);
    void Cerca() override;
    // The row clicked: its lot and supplier lot.
    void SelezionaRiga(int riga) override;

    QString CodiceLottoFornitoreSelezionato() const { return codiceLottoFornitoreSelezionato_; }
    QString CodiceSoggetto() const { return codiceSoggetto_; }

    QCheckBox* chkOrdineFornitore;
    QLineEdit* editOrdineFornitore;
    QCheckBox* chkLottoFornitore;
    QLineEdit* editLottoFornitore;
    QCheckBox* chkDdt;
    QLineEdit* editDdt;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // Clicking into a criterion's edit ticks its box and clears the other two.
    void attivaCriterio(QCheckBox* scelto);

    QString codiceSoggetto_;
    QString codiceLottoFornitoreSelezionato_;
};
