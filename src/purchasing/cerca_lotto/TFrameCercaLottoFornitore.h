#pragma once
#include "db/RowSet.h"
#include <QWidget>

class KvaGriglia;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "Elenco Lotti Fornitore": the lots of the article with the incoming note
// and purchase order they came with, searched by one criterion at a time
// (cerca_lotto::CercaLottiFornitore), again at every change of a criterion's text.
class TFrameCercaLottoFornitore : public QWidget {
    Q_OBJECT
public:
    explicit TFrameCercaLottoFornitore(QWidget* parent = nullptr);

    // The subject is kept for the caller; it does not restrict the list.
    void ImpostaArticolo(const QString& codiceSoggetto, const QString& codice, const QString& descrizione);
    void Cerca();   // "Cerca..."
    // The row clicked: its lot and supplier lot.
    void SelezionaRiga(int riga);

    int IdLottoSelezionato() const { return idLottoSelezionato_; }
    QString CodiceLottoFornitoreSelezionato() const { return codiceLottoFornitoreSelezionato_; }
    QString CodiceSoggetto() const { return codiceSoggetto_; }
    const RowSet& Lotti() const { return lotti_; }

    QLineEdit* editCodiceArticolo;
    QLineEdit* editDescrizioneArticolo;
    QCheckBox* chkOrdineFornitore;
    QLineEdit* editOrdineFornitore;
    QCheckBox* chkLottoFornitore;
    QLineEdit* editLottoFornitore;
    QCheckBox* chkDdt;
    QLineEdit* editDdt;
    QPushButton* btnCerca;
    KvaGriglia* gridLotti;
    QLineEdit* editIdLottoSelezionato;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // Clicking into a criterion's edit ticks its box and clears the other two.
    void attivaCriterio(QCheckBox* scelto);

    RowSet lotti_;
    QString codiceSoggetto_;
    int idLottoSelezionato_ = 0;
    QString codiceLottoFornitoreSelezionato_;
};
