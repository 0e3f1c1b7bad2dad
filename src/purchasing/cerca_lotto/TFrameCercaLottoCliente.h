#pragma once
#include "purchasing/cerca_lotto/TFrameCercaLotto.h"

// "Elenco Lotti Consegnati": the lots delivered to customers with the
// article, searched by customer order, extra variant, note number and
// supplier lot (cerca_lotto::CercaLottiCliente).
class TFrameCercaLottoCliente : public TFrameCercaLotto {
    Q_OBJECT
public:
    explicit TFrameCercaLottoCliente(QWidget* parent = nullptr);

    void ImpostaArticolo(const QString& codice, const QString& descrizione) { impostaArticolo(codice, descrizione); }
    void Cerca() override;
    // The row clicked: its lot, extra variant and variant.
    void SelezionaRiga(int riga) override;

    QString CodiceVarianteSelezionata() const { return codiceVarianteSelezionata_; }
    QString CodiceVarianteExtraSelezionata() const { return codiceVarianteExtraSelezionata_; }

    QCheckBox* chkOrdineCliente;
    QLineEdit* editOrdineCliente;
    QCheckBox* chkVariante;
    QLineEdit* editVariante;
    QCheckBox* chkDdt;
    QLineEdit* editDdt;
    QCheckBox* chkLottoFornitore;
    QLineEdit* editLottoFornitore;

private:
    QString codiceVarianteSelezionata_;
    QString codiceVarianteExtraSelezionata_;
};
