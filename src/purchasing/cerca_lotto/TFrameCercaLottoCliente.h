#pragma once
#include "db/RowSet.h"
#include <QWidget>

class KvaGriglia;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "Elenco Lotti Consegnati": the lots delivered to customers with the
// article, searched by customer order, extra variant, note number and
// supplier lot (cerca_lotto::CercaLottiCliente).
class TFrameCercaLottoCliente : public QWidget {
    Q_OBJECT
public:
    explicit TFrameCercaLottoCliente(QWidget* parent = nullptr);

    void ImpostaArticolo(const QString& codice, const QString& descrizione);
    void Cerca();   // "Cerca..."
    // The row clicked: its lot, extra variant and variant.
    void SelezionaRiga(int riga);

    int IdLottoSelezionato() const { return idLottoSelezionato_; }
    QString CodiceVarianteSelezionata() const { return codiceVarianteSelezionata_; }
    QString CodiceVarianteExtraSelezionata() const { return codiceVarianteExtraSelezionata_; }
    const RowSet& Lotti() const { return lotti_; }

    QLineEdit* editCodiceArticolo;
    QLineEdit* editDescrizioneArticolo;
    QCheckBox* chkOrdineCliente;
    QLineEdit* editOrdineCliente;
    QCheckBox* chkVariante;
    QLineEdit* editVariante;
    QCheckBox* chkDdt;
    QLineEdit* editDdt;
    QCheckBox* chkLottoFornitore;
    QLineEdit* editLottoFornitore;
    QPushButton* btnCerca;
    KvaGriglia* gridLotti;
    QLineEdit* editIdLottoSelezionato;

private:
    void azzeraSelezione();

    RowSet lotti_;
    int idLottoSelezionato_ = 0;
    QString codiceVarianteSelezionata_;
    QString codiceVarianteExtraSelezionata_;
};
